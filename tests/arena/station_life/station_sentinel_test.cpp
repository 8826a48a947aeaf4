// The station's sentinel: once its socket ends (the station is gone), it ends each process
// group noted, with what the group's programs started, and every process that carries the
// station's mark, also one started meanwhile, and leaves alone a group whose number the system
// has given to a later leader. A station stand-in (ends_with_station_probe) shows the programs
// of a killed station ending: in a session of their own, without a sentinel, and after the
// sentinel was killed and replaced.
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/socket.h>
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
// writes to `file`.
pid_t group_with_child(const QString& file) {
    const QByteArray script = "sleep 300 & echo $! > '" + file.toLocal8Bit() + "'; wait";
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

// Ends by id what a test started, in every outcome: this process is their subreaper.
struct Started {
    std::vector<qint64> pids;
    ~Started() {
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
// mark, the processes that carry it end with the station too.
pid_t start_sentinel(int& station, const char* mark = nullptr) {
    int ends[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, ends[1], STDIN_FILENO);
    const std::string program =
        qEnvironmentVariable("ARENA_BIN_DIR").toStdString() + "/station_sentinel";
    char* argv[] = {const_cast<char*>("station_sentinel"), const_cast<char*>(mark), nullptr};
    pid_t sentinel = 0;
    const int failed = ::posix_spawn(&sentinel, program.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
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

}  // namespace

TEST(Sentinel, EndsTheGroupsNotedOnceTheStationIsGone) {
    // What the groups' shells start comes back to this test when they end.
    ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    QTemporaryDir dir;
    Started started;
    const pid_t noted = group_with_child(dir.filePath("noted"));
    const pid_t reused = group_with_child(dir.filePath("reused"));
    started.pids = {noted, reused};
    const qint64 noted_child = written_pid(dir.filePath("noted"));
    const qint64 reused_child = written_pid(dir.filePath("reused"));
    started.pids.insert(started.pids.end(), {noted_child, reused_child});
    ASSERT_GT(noted_child, 0);
    ASSERT_GT(reused_child, 0);

    int station = -1;
    const pid_t sentinel = start_sentinel(station);
    ASSERT_GT(sentinel, 0);
    started.pids.push_back(sentinel);
    note(station, noted, common::process_start_time(noted));
    // As if the number had gone to another leader: its start time is not the one noted.
    note(station, reused, common::process_start_time(reused) + 1);
    EXPECT_TRUE(test_support::is_running(noted_child));
    ::close(station);  // the station is gone

    const std::optional<int> status = end_status(sentinel);
    ASSERT_TRUE(status) << "the sentinel did not end";
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0);
    const std::optional<int> noted_status = end_status(noted);
    ASSERT_TRUE(noted_status) << "the group noted did not end";
    EXPECT_TRUE(WIFSIGNALED(*noted_status) && WTERMSIG(*noted_status) == SIGTERM);
    EXPECT_FALSE(test_support::is_running(noted_child));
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
    };
    const Row rows[] = {
        {"ARENA_STATION_MARK=" + mark, "exec sleep 300", true},
        // Asked to end, it starts another marked program first.
        {"ARENA_STATION_MARK=" + mark,
         "trap 'setsid sleep 301 & echo $! > \"$0\"; exit 0' TERM; while :; do sleep 0.1; done",
         true},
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
            return environ_file.open(QIODevice::ReadOnly) &&
                   ('\0' + environ_file.readAll()).contains('\0' + rows[i].entry + '\0');
        })) << rows[i].entry.constData();
    }

    int station = -1;
    const pid_t sentinel = start_sentinel(station, mark.constData());
    ASSERT_GT(sentinel, 0);
    started.pids.push_back(sentinel);
    ::close(station);
    ASSERT_TRUE(end_status(sentinel)) << "the sentinel did not end";
    for (std::size_t i = 0; i < pids.size(); ++i)
        EXPECT_EQ(test_support::is_running(pids[i]), !rows[i].ends) << rows[i].entry.constData();
    const qint64 late_pid = written_pid(late);
    started.pids.push_back(late_pid);
    ASSERT_GT(late_pid, 0);
    EXPECT_FALSE(test_support::is_running(late_pid)) << "the program started meanwhile stayed";
}

namespace {

// The station stand-in with `program` as the station's program; its sentinel as given (the
// stand-in's own where empty).
class StandIn {
public:
    StandIn(const QStringList& program, const QString& sentinel = QString()) {
        process.setStandardErrorFile(dir.filePath("stderr"));
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove("ARENA_STATION_MARK");
        if (!sentinel.isEmpty()) env.insert("ARENA_TEST_ONLY_SENTINEL", sentinel);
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

// A program of the killed station that left its session for one of its own ends with it.
TEST(EndsWithStation, AProgramInASessionOfItsOwnEndsWithTheKilledStation) {
    ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    QTemporaryDir dir;
    Started started;
    const QString file = dir.filePath("away");
    StandIn station({"sh", "-c", "setsid sleep 300 & echo $! > \"$0\"; wait", file});
    const qint64 program = station.program_pid();
    ASSERT_GT(program, 0) << station.errors().toStdString();
    const qint64 away = written_pid(file);
    started.pids = {program, away};
    ASSERT_GT(away, 0);
    ASSERT_GT(station.sentinel(), 0);
    ASSERT_TRUE(comes_true([&] { return ::getsid(pid_t(away)) == pid_t(away); }));
    ASSERT_NE(::getsid(pid_t(away)), ::getsid(pid_t(program)));

    station.kill();
    EXPECT_TRUE(comes_true([&] { return !test_support::is_running(away); }))
        << "the program in a session of its own outlived its station";
    EXPECT_TRUE(comes_true([&] { return !test_support::is_running(program); }));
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

// A killed sentinel is said and replaced at once, and the new one gets the groups noted: a
// program in one of them that cleared its environment (no mark) still ends with the station.
TEST(EndsWithStation, AKilledSentinelIsSaidAndReplacedWithWhatItHeld) {
    ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    QTemporaryDir dir;
    Started started;
    const QString file = dir.filePath("bare");
    StandIn station({"sh", "-c", "env -i /bin/sleep 300 & echo $! > \"$0\"; wait", file});
    const qint64 program = station.program_pid();
    ASSERT_GT(program, 0) << station.errors().toStdString();
    const qint64 bare = written_pid(file);
    started.pids = {program, bare};
    ASSERT_GT(bare, 0);
    const qint64 first = station.sentinel();
    ASSERT_GT(first, 0);
    started.pids.push_back(first);

    ASSERT_EQ(::kill(pid_t(first), SIGKILL), 0);
    const qint64 second = station.sentinel(first);
    started.pids.push_back(second);
    ASSERT_GT(second, 0) << "the killed sentinel was not replaced";
    const QByteArray said = "the sentinel (process " + QByteArray::number(first) +
                            ") was killed by signal 9 (SIGKILL); a new one (process " +
                            QByteArray::number(second) +
                            ") took over, with the groups of the station's programs that it "
                            "held (1)";
    EXPECT_TRUE(comes_true([&] { return station.errors().contains(said); }))
        << station.errors().toStdString();

    station.kill();
    EXPECT_TRUE(comes_true([&] { return !test_support::is_running(bare); }))
        << "a program of a group noted with the killed sentinel outlived its station";
    EXPECT_TRUE(comes_true([&] { return !test_support::is_running(second); }));
}

TEST(Sentinel, StartTimeIsReadFromTheProcessTable) {
    EXPECT_GT(common::process_start_time(::getpid()), 0u);
    EXPECT_EQ(common::process_start_time(0), 0u);
    char text[48];
    const std::size_t size = common::group_note(text, sizeof text, 4321, 987654321);
    EXPECT_EQ(std::string(text, size), "4321 987654321\n");
    EXPECT_EQ(common::group_note(text, 8, 4321, 987654321), 0u);  // does not fit
}
