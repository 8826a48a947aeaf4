// The station's sentinel: once its socket ends (the station is gone), it ends each process
// group noted, with what the group's programs started, and every process that carries the
// station's mark, also one started meanwhile, and leaves alone a group whose number the system
// has given to a later leader. A station stand-in (ends_with_station_probe) shows the programs
// of a killed station ending: in a session of their own, without a sentinel, and after the
// sentinel was killed and replaced.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "../../support/process_tree.h"
#include "common/group_note.h"

extern char** environ;

namespace {

// A shell that leads a group of its own and starts a program of its own, whose process id it
// writes to `file`; `before` runs first.
pid_t group_with_child(const QString& file, const QByteArray& before = "") {
    const QByteArray script = before + "sleep 300 & echo $! > '" + file.toLocal8Bit() + "'; wait";
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::setpgid(0, 0);
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        ::execlp("sh", "sh", "-c", script.constData(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::setpgid(pid, pid);
    return pid;
}

qint64 written_pid(const QString& file) {
    for (int i = 0; i < 200; ++i) {
        QFile f(file);
        if (f.open(QIODevice::ReadOnly)) {
            const qint64 pid = f.readAll().trimmed().toLongLong();
            if (pid > 0) return pid;
        }
        ::usleep(20 * 1000);
    }
    return 0;
}

// Whether `done` comes true within a minute.
bool comes_true(const std::function<bool()>& done) {
    for (int i = 0; i < 1200; ++i) {
        if (done()) return true;
        ::usleep(50 * 1000);
    }
    return done();
}

// The wait status of the child `pid` once it has ended, within a minute.
std::optional<int> end_status(pid_t pid) {
    int status = 0;
    if (comes_true([&] { return ::waitpid(pid, &status, WNOHANG) == pid; })) return status;
    return std::nullopt;
}

// Ends by id what a test started, in every outcome: this process is their subreaper. Also the
// processes whose ids are written in `pid_file`, one a line.
struct Started {
    std::vector<qint64> pids;
    QString pid_file;
    ~Started() {
        QFile file(pid_file);
        if (!pid_file.isEmpty() && file.open(QIODevice::ReadOnly))
            for (const QByteArray& pid : file.readAll().split('\n'))
                if (pid.toLongLong() > 0) pids.push_back(pid.toLongLong());
        for (qint64 pid : pids) {
            if (pid <= 1) continue;
            ::kill(pid_t(pid), SIGKILL);
            ::waitpid(pid_t(pid), nullptr, WNOHANG);
        }
        for (qint64 pid : pids)
            if (pid > 1) comes_true([&] { return ::waitpid(pid_t(pid), nullptr, WNOHANG) != 0; });
    }
};

// The sentinel program on a socket whose other end is `station` (given to a station); with a
// mark, the processes that carry it end with the station too. In a group of its own, as the
// station starts it, where `own_group`.
pid_t start_sentinel(int& station, const char* mark = nullptr, bool own_group = false) {
    int ends[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, ends[1], STDIN_FILENO);
    const std::string program =
        qEnvironmentVariable("ARENA_BIN_DIR").toStdString() + "/station_sentinel";
    char* argv[] = {const_cast<char*>("station_sentinel"), const_cast<char*>(mark), nullptr};
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    if (own_group) {
        posix_spawnattr_setpgroup(&attributes, 0);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    }
    pid_t sentinel = 0;
    const int failed =
        ::posix_spawn(&sentinel, program.c_str(), &actions, &attributes, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    ::close(ends[1]);
    station = ends[0];
    return failed == 0 ? sentinel : -1;
}

void note(int socket, pid_t group, unsigned long long start) {
    char text[48];
    const std::size_t size = common::group_note(text, sizeof text, group, start);
    ASSERT_GT(size, 0u);
    ASSERT_EQ(::send(socket, text, size, MSG_NOSIGNAL), ssize_t(size));
}

// The processes whose environment holds `entry`.
QList<qint64> carrying(const QByteArray& entry) {
    QList<qint64> found;
    for (const QString& name : QDir("/proc").entryList(QDir::Dirs)) {
        bool number = false;
        const qint64 pid = name.toLongLong(&number);
        QFile file("/proc/" + name + "/environ");
        if (number && file.open(QIODevice::ReadOnly) &&
            ('\0' + file.readAll()).contains('\0' + entry + '\0'))
            found << pid;
    }
    return found;
}

QByteArray read_all(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A shell script that runs `body`.
bool script_file(const QString& path, const QByteArray& body) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly)) return false;
    f.write("#!/bin/sh\n" + body + "\n");
    f.close();
    return f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                            QFileDevice::ExeOwner);
}

// Whether `pid` waits in read().
bool reading(qint64 pid) {
    QFile file(QString("/proc/%1/syscall").arg(pid));
    return file.open(QIODevice::ReadOnly) &&
           file.readAll().split(' ').value(0) == QByteArray::number(SYS_read);
}

// Whether `pid` is stopped.
bool stopped(qint64 pid) {
    QFile file(QString("/proc/%1/stat").arg(pid));
    if (!file.open(QIODevice::ReadOnly)) return false;
    const QByteArray text = file.readAll();
    return text.mid(text.lastIndexOf(')') + 2, 1) == "T";
}

}  // namespace

TEST(Sentinel, EndsTheGroupsNotedOnceTheStationIsGone) {
    // What the groups' shells start comes back to this test when they end.
    ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    QTemporaryDir dir;
    Started started;
    const pid_t noted = group_with_child(dir.filePath("noted"));
    const pid_t reused = group_with_child(dir.filePath("reused"));
    // Its programs ignore SIGTERM: SIGKILL ends them after the grace.
    const pid_t deaf = group_with_child(dir.filePath("deaf"), "trap '' TERM; ");
    started.pids = {noted, reused, deaf};
    const qint64 noted_child = written_pid(dir.filePath("noted"));
    const qint64 reused_child = written_pid(dir.filePath("reused"));
    const qint64 deaf_child = written_pid(dir.filePath("deaf"));
    started.pids.insert(started.pids.end(), {noted_child, reused_child, deaf_child});
    ASSERT_GT(noted_child, 0);
    ASSERT_GT(reused_child, 0);
    ASSERT_GT(deaf_child, 0);

    int station = -1;
    const pid_t sentinel = start_sentinel(station);
    ASSERT_GT(sentinel, 0);
    started.pids.push_back(sentinel);
    note(station, noted, common::process_start_time(noted));
    // As if the number had gone to another leader: its start time is not the one noted.
    note(station, reused, common::process_start_time(reused) + 1);
    note(station, deaf, common::process_start_time(deaf));
    EXPECT_TRUE(test_support::is_running(noted_child));
    ::close(station);  // the station is gone

    const std::optional<int> status = end_status(sentinel);
    ASSERT_TRUE(status) << "the sentinel did not end";
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0);
    const std::optional<int> noted_status = end_status(noted);
    ASSERT_TRUE(noted_status) << "the group noted did not end";
    EXPECT_TRUE(WIFSIGNALED(*noted_status) && WTERMSIG(*noted_status) == SIGTERM);
    EXPECT_FALSE(test_support::is_running(noted_child));
    const std::optional<int> deaf_status = end_status(deaf);
    ASSERT_TRUE(deaf_status) << "the group that ignores SIGTERM did not end";
    EXPECT_TRUE(WIFSIGNALED(*deaf_status) && WTERMSIG(*deaf_status) == SIGKILL);
    EXPECT_FALSE(test_support::is_running(deaf_child));
    EXPECT_TRUE(test_support::is_running(reused));
    EXPECT_TRUE(test_support::is_running(reused_child));
}

// Processes with the station's mark, in sessions of their own: each ends, also one that a
// marked process starts as it is asked to end; one with another mark, or none, stays.
TEST(Sentinel, EndsEveryProcessWithTheStationsMark) {
    ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    QTemporaryDir dir;
    Started started;
    const QByteArray mark = "1-" + QByteArray::number(qint64(::getpid()));
    const QString late = dir.filePath("late");
    struct Row {
        QByteArray entry;  // in its environment
        const char* script;
        bool ends;
        long resident_mb = 0;  // it runs once it holds that much memory
    };
    const Row rows[] = {
        {"ARENA_STATION_MARK=" + mark, "exec sleep 300", true},
        // Asked to end, it starts another marked program first.
        {"ARENA_STATION_MARK=" + mark,
         "trap 'setsid sleep 301 & echo $! > \"$0\"; exit 0' TERM; while :; do sleep 0.1; done",
         true},
        // It ignores SIGTERM and keeps starting marked programs in sessions of their own,
        // which ignore it too; its memory makes its end after SIGKILL take a while. The
        // sentinel ends once none is left, not even one that is still ending.
        {"ARENA_STATION_MARK=" + mark,
         "exec python3 -c 'import signal, subprocess, time\n"
         "signal.signal(signal.SIGTERM, signal.SIG_IGN)\n"
         "ballast = b\"x\" * (256 << 20)\n"
         "while True:\n"
         "    subprocess.Popen([\"sleep\", \"305\"], start_new_session=True)\n"
         "    time.sleep(0.01)\n'",
         true, 256},
        {"ARENA_STATION_MARK=" + mark + "0", "exec sleep 302", false},
        {"ARENA_STATION_MARKS=" + mark, "exec sleep 303", false},
        {"OTHER=1", "exec sleep 304", false},
    };
    std::vector<pid_t> pids;
    for (const Row& row : rows) {
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::setsid();
            char* env[] = {const_cast<char*>(row.entry.constData()),
                           const_cast<char*>("PATH=/usr/bin:/bin"), nullptr};
            const QByteArray file = late.toLocal8Bit();
            ::execle("/bin/sh", "sh", "-c", row.script, file.constData(),
                     static_cast<char*>(nullptr), env);
            ::_exit(127);
        }
        pids.push_back(pid);
        started.pids.push_back(pid);
    }
    // Each runs its program (its environment is the one given).
    for (std::size_t i = 0; i < pids.size(); ++i) {
        ASSERT_TRUE(comes_true([&] {
            QFile environ_file(QString("/proc/%1/environ").arg(pids[i]));
            QFile memory(QString("/proc/%1/statm").arg(pids[i]));
            return environ_file.open(QIODevice::ReadOnly) &&
                   ('\0' + environ_file.readAll()).contains('\0' + rows[i].entry + '\0') &&
                   memory.open(QIODevice::ReadOnly) &&
                   memory.readAll().split(' ').value(1).toLongLong() * ::getpagesize() >=
                       rows[i].resident_mb << 20;
        })) << rows[i].entry.constData();
    }

    int station = -1;
    const pid_t sentinel = start_sentinel(station, mark.constData());
    ASSERT_GT(sentinel, 0);
    started.pids.push_back(sentinel);
    ::close(station);
    // Looked at as soon as it has ended.
    bool ended = false;
    for (int i = 0; i < 60000 && !ended; ++i) {
        ended = ::waitpid(sentinel, nullptr, WNOHANG) == sentinel;
        if (!ended) ::usleep(1000);
    }
    ASSERT_TRUE(ended) << "the sentinel did not end";
    // None is left once it has ended.
    const QList<qint64> left = carrying("ARENA_STATION_MARK=" + mark);
    started.pids.insert(started.pids.end(), left.begin(), left.end());
    for (qint64 pid : left)
        EXPECT_FALSE(test_support::is_running(pid)) << "marked " << pid << " outlived the sentinel";
    for (std::size_t i = 0; i < pids.size(); ++i)
        EXPECT_EQ(test_support::is_running(pids[i]), !rows[i].ends) << rows[i].entry.constData();
    const qint64 late_pid = written_pid(late);
    started.pids.push_back(late_pid);
    ASSERT_GT(late_pid, 0);
    EXPECT_FALSE(test_support::is_running(late_pid)) << "the program started meanwhile stayed";
}

// A sentinel stopped when its station goes: the system sends it SIGHUP, then SIGCONT (its group
// is left orphaned), and it goes on to end the groups noted.
TEST(Sentinel, StoppedWhenTheStationGoesItStillEndsTheGroups) {
    ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    QTemporaryDir dir;
    Started started;
    const pid_t noted = group_with_child(dir.filePath("noted"));
    started.pids = {noted};
    const qint64 child = written_pid(dir.filePath("noted"));
    started.pids.push_back(child);
    ASSERT_GT(child, 0);
    int told[2];
    ASSERT_EQ(::pipe(told), 0);
    // The station stand-in: a session of its own, its sentinel in a group of its own.
    const pid_t station = ::fork();
    if (station == 0) {
        ::setsid();
        int socket = -1;
        const pid_t sentinel = start_sentinel(socket, nullptr, true);
        char text[48];
        const std::size_t size =
            common::group_note(text, sizeof text, noted, common::process_start_time(noted));
        [[maybe_unused]] ssize_t n = ::send(socket, text, size, MSG_NOSIGNAL);
        n = ::write(told[1], &sentinel, sizeof sentinel);
        for (;;) ::pause();
    }
    started.pids.push_back(station);
    ::close(told[1]);
    pid_t sentinel = 0;
    ASSERT_EQ(::read(told[0], &sentinel, sizeof sentinel), ssize_t(sizeof sentinel));
    ::close(told[0]);
    ASSERT_GT(sentinel, 0);
    started.pids.push_back(sentinel);
    ASSERT_TRUE(comes_true([&] { return reading(sentinel); }));
    ASSERT_EQ(::kill(sentinel, SIGSTOP), 0);
    ASSERT_TRUE(comes_true([&] { return stopped(sentinel); }));

    ASSERT_EQ(::kill(station, SIGKILL), 0);
    ASSERT_EQ(::waitpid(station, nullptr, 0), station);
    const std::optional<int> status = end_status(sentinel);
    ASSERT_TRUE(status) << "the sentinel did not end";
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << "wait status " << *status;
    EXPECT_TRUE(comes_true([&] { return !test_support::is_running(child); }))
        << "the group noted outlived its station";
}

namespace {

// The station stand-in with `program` as the station's program; its sentinel as given (the
// stand-in's own where empty).
class StandIn {
public:
    StandIn(const QStringList& program, const QString& sentinel = QString(),
            const QString& starts = QString()) {
        process.setStandardErrorFile(dir.filePath("stderr"));
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove("ARENA_STATION_MARK");
        if (!sentinel.isEmpty()) env.insert("ARENA_TEST_ONLY_SENTINEL", sentinel);
        if (!starts.isEmpty()) env.insert("PROBE_STARTS", starts);
        process.setProcessEnvironment(env);
        process.start(qEnvironmentVariable("ARENA_BIN_DIR") + "/ends_with_station_probe", program);
    }
    ~StandIn() {
        process.kill();
        process.waitForFinished(30000);
    }
    // The program's process id, once it runs; 0 when the stand-in ends first.
    qint64 program_pid() {
        for (int i = 0; i < 600 && !out.contains('\n'); ++i) {
            process.waitForReadyRead(100);
            out += process.readAllStandardOutput();
            if (process.state() == QProcess::NotRunning) break;
        }
        return out.startsWith("PROGRAM ") ? out.mid(8).trimmed().toLongLong() : 0;
    }
    // Whether it prints `line` within a minute.
    bool says(const QByteArray& line) {
        for (int i = 0; i < 600 && !out.contains(line + '\n'); ++i) {
            process.waitForReadyRead(100);
            out += process.readAllStandardOutput();
            if (process.state() == QProcess::NotRunning) break;
        }
        return out.contains(line + '\n');
    }
    // Its sentinel, once it runs, other than `not_this`; 0 when none comes.
    qint64 sentinel(qint64 not_this = 0) {
        qint64 found = 0;
        comes_true([&] {
            for (qint64 pid : test_support::children_of(process.processId()))
                if (pid != not_this && test_support::name_of(pid) == "station_sentine" &&
                    test_support::is_running(pid))
                    found = pid;
            return found != 0;
        });
        return found;
    }
    // What it has said on standard error.
    QByteArray errors() {
        QFile f(dir.filePath("stderr"));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // Killed as a crash would, and its status taken.
    void kill() {
        ::kill(pid_t(process.processId()), SIGKILL);
        process.waitForFinished(30000);
    }

    QProcess process;

private:
    QTemporaryDir dir;  // its standard error
    QByteArray out;
};

}  // namespace

// The programs of a killed station end with it: one that left its session for one of its
// own, and one without the mark in a group noted. Also after the sentinel was killed or
// stopped: that is said, and a new one takes over at once with the groups noted.
TEST(EndsWithStation, ItsProgramsEndWithTheKilledStation) {
    ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    struct Row {
        const char* what;
        const char* script;  // writes the process id of the program to watch to "$0"
        int to_sentinel;     // a signal sent to the sentinel first; 0: none
        const char* said;    // how its end is said
    };
    const char* const away = "setsid sleep 300 & echo $! > \"$0\"; wait";
    const char* const bare = "env -i /bin/sleep 300 & echo $! > \"$0\"; wait";
    const char* const killed = "was killed by signal 9 (SIGKILL)";
    const char* const stopped = "was stopped by signal 19 (SIGSTOP), and the station ended it";
    const Row rows[] = {
        {"in a session of its own", away, 0, ""},
        {"in a session of its own, the sentinel stopped", away, SIGSTOP, stopped},
        {"without the mark, the sentinel killed", bare, SIGKILL, killed},
        {"without the mark, the sentinel stopped", bare, SIGSTOP, stopped},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        QTemporaryDir dir;
        Started started;
        const QString file = dir.filePath("program");
        StandIn station({"sh", "-c", row.script, file});
        const qint64 program = station.program_pid();
        ASSERT_GT(program, 0) << station.errors().toStdString();
        const qint64 watched = written_pid(file);
        started.pids = {program, watched};
        ASSERT_GT(watched, 0);
        const qint64 first = station.sentinel();
        ASSERT_GT(first, 0);
        started.pids.push_back(first);
        if (row.to_sentinel != 0) {
            ASSERT_EQ(::kill(pid_t(first), row.to_sentinel), 0);
            const qint64 second = station.sentinel(first);
            started.pids.push_back(second);
            ASSERT_GT(second, 0) << "the sentinel was not replaced";
            const QByteArray said = "the sentinel (process " + QByteArray::number(first) + ") " +
                                    row.said + "; a new one (process " +
                                    QByteArray::number(second) +
                                    ") took over, with the groups of the station's programs that "
                                    "it held (1)";
            EXPECT_TRUE(comes_true([&] { return station.errors().contains(said); }))
                << station.errors().toStdString();
            EXPECT_TRUE(comes_true([&] { return !test_support::is_running(first); }));
        }
        station.kill();
        EXPECT_TRUE(comes_true([&] { return !test_support::is_running(watched); }))
            << "the program outlived its station";
        EXPECT_TRUE(comes_true([&] { return !test_support::is_running(program); }));
    }
}

// Without a sentinel (its program missing) a direct child ends with the killed station all
// the same, and the station says that the sentinel could not be started.
TEST(EndsWithStation, ADirectChildEndsWithTheKilledStationWithoutSentinel) {
    ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    Started started;
    StandIn station({"sleep", "300"}, "/nonexistent/station_sentinel");
    const qint64 program = station.program_pid();
    started.pids = {program};
    ASSERT_GT(program, 0) << station.errors().toStdString();
    EXPECT_TRUE(test_support::children_of(station.process.processId()) == QList<qint64>{program});
    station.kill();
    EXPECT_TRUE(comes_true([&] { return !test_support::is_running(program); }))
        << "the direct child outlived its station";
    EXPECT_TRUE(station.errors().contains("cannot start /nonexistent/station_sentinel"))
        << station.errors().toStdString();
}

namespace {

// A station stand-in's tests with a sentinel program of their own, a script `body`: the
// processes that it starts write their ids to SCRIPT.pids, and end with the test.
class WithAnotherSentinel : public testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0); }
    QString sentinel_script(const QByteArray& body) {
        const QString script = dir.filePath("sentinel");
        started.pid_file = script + ".pids";
        EXPECT_TRUE(script_file(script, "echo $$ >> \"$0.pids\"\n" + body));
        return script;
    }
    int sentinel_starts() const { return read_all(started.pid_file).count('\n'); }

    QTemporaryDir dir;
    Started started;
};

// A station killed as its new sentinel starts: the sentinel has the groups noted all the same
// (they are in its socket before it runs), and a program without the mark ends.
TEST_F(WithAnotherSentinel, AStationKilledAsItsNewSentinelStartsLeavesNoProgram) {
    // The second start kills the station first.
    const QString sentinel = sentinel_script(
        "if [ -e \"$0.first\" ]; then kill -9 $PPID; fi\n"
        ": > \"$0.first\"\n"
        "exec \"$ARENA_BIN_DIR/station_sentinel\" \"$@\"");
    const QString file = dir.filePath("bare");
    StandIn station({"sh", "-c", "env -i /bin/sleep 300 & echo $! > \"$0\"; wait", file}, sentinel);
    const qint64 program = station.program_pid();
    ASSERT_GT(program, 0) << station.errors().toStdString();
    const qint64 bare = written_pid(file);
    started.pids = {program, bare};
    ASSERT_GT(bare, 0);
    const qint64 first = station.sentinel();
    ASSERT_GT(first, 0);

    ASSERT_EQ(::kill(pid_t(first), SIGKILL), 0);
    ASSERT_TRUE(station.process.waitForFinished(60000));
    EXPECT_TRUE(comes_true([&] { return !test_support::is_running(bare); }))
        << "a program of a group noted outlived the station";
    EXPECT_EQ(sentinel_starts(), 2);
}

// A sentinel that never reads: each program start still returns, a note that it has not taken
// within the time limit is said, and the sentinel is ended and replaced.
TEST_F(WithAnotherSentinel, ASentinelThatTakesNoNotesIsSaidAndReplaced) {
    const QString deaf = sentinel_script("exec sleep 600");
    {
        StandIn station({"true"}, deaf, "24");
        for (int i = 1; i <= 24; ++i)
            ASSERT_TRUE(station.says("STARTED " + QByteArray::number(i)))
                << i << ": " << station.errors().toStdString();
        const QByteArray errors = station.errors();
        EXPECT_TRUE(
            errors.contains("could not be noted with the sentinel (Resource temporarily "
                            "unavailable): the sentinel (process "))
            << errors.toStdString();
        EXPECT_TRUE(
            errors.contains(") took no note within 5 s, and the station ended it; a new "
                            "one (process "))
            << errors.toStdString();
        station.kill();
    }
    EXPECT_GE(sentinel_starts(), 2);
}

// A sentinel that ends at once, again and again: at most 10 take its place within 10 s, the
// pause is said, and once it is over the replacements go on.
TEST_F(WithAnotherSentinel, SentinelsAreReplacedAtABoundedRate) {
    const QString quitter = sentinel_script("exit 3");
    StandIn station({"sleep", "300"}, quitter);
    const qint64 program = station.program_pid();
    started.pids = {program};
    ASSERT_GT(program, 0) << station.errors().toStdString();
    const QByteArray paused = "ended with status 3; no new one for ";
    ASSERT_TRUE(comes_true([&] { return station.errors().contains(paused); }))
        << station.errors().toStdString();
    EXPECT_TRUE(station.errors().contains(
        " s: sentinels have ended 10 times within 10 s (look at their error output above)"));
    EXPECT_EQ(sentinel_starts(), 11);  // the first, and ten in its place
    EXPECT_TRUE(comes_true([&] { return station.errors().contains("after the pause, a new one"); }))
        << station.errors().toStdString();
    EXPECT_TRUE(comes_true([&] { return sentinel_starts() > 11; }));
}

}  // namespace

TEST(Sentinel, StartTimeIsReadFromTheProcessTable) {
    EXPECT_GT(common::process_start_time(::getpid()), 0u);
    EXPECT_EQ(common::process_start_time(0), 0u);
    char text[48];
    const std::size_t size = common::group_note(text, sizeof text, 4321, 987654321);
    EXPECT_EQ(std::string(text, size), "4321 987654321\n");
    EXPECT_EQ(common::group_note(text, 8, 4321, 987654321), 0u);  // does not fit
}
