#include "station_life/ends_with_station.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "common/group_end.h"
#include "common/group_note.h"
#include "common/guard.h"
#include "program_names/program_names.h"

extern char** environ;

namespace station {

namespace {

// The send buffer holds some 16 notes: a sentinel that has stopped reading is found soon.
constexpr int send_timeout_s = sentinel_note_timeout_s;
constexpr int send_buffer = 8192;
constexpr int max_replaced = sentinel_replacements;
constexpr auto replaced_window = std::chrono::seconds(sentinel_replacement_window_s);

// The station's end of the sentinel's socket; read by the children between fork and exec.
std::atomic<int> sentinel_socket{-1};

using common::Group;

struct Sentinel {
    std::mutex mutex;
    pid_t pid = 0;
    pid_t silent = 0;  // the sentinel ended for taking no note
    bool failure_said = false;
    std::deque<std::chrono::steady_clock::time_point> replaced;  // within the window
    std::vector<Group> groups;  // noted with it: a new sentinel gets those that still exist
    std::mutex tell_mutex;
    std::function<void(const SentinelEnd&)> tell;
};
// Never destroyed: its watch may run while the program ends.
Sentinel& sentinel() {
    static Sentinel* s = new Sentinel;
    return *s;
}

// The sentinel's program: beside the station's own, or in libexec beside bin
// (ARENA_TEST_ONLY_SENTINEL where tests set it).
std::string sentinel_program() {
    const QByteArray test_program = qgetenv("ARENA_TEST_ONLY_SENTINEL");
    if (!test_program.isEmpty()) return test_program.toStdString();
    const QString own = QCoreApplication::applicationDirPath();
    const QString name = QString::fromUtf8(program_names::sentinel);
    for (const QString& file : {own + '/' + name, own + QStringLiteral("/../libexec/") + name}) {
        if (QFile::exists(file)) return QFile::encodeName(file).toStdString();
    }
    return QFile::encodeName(own + '/' + name).toStdString();
}

// Sends all of `size` bytes, waiting for room (not with MSG_DONTWAIT in `flags`); false when
// it cannot.
bool send_all(int socket, const char* data, std::size_t size, int flags = 0) {
    while (size > 0) {
        const ssize_t n = ::send(socket, data, size, MSG_NOSIGNAL | flags);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        size -= std::size_t(n);
    }
    return true;
}

// Notes `g` with the sentinel (its mutex held). A sentinel that does not take it in time is
// said and ended: its watch starts a new one, which gets the note with the other groups.
void send_note(const Group& g) {
    const int socket = sentinel_socket.load();
    if (socket < 0) return;
    char note[48];
    const std::size_t size = common::group_note(note, sizeof note, g.id, g.start);
    if (size != 0 && send_all(socket, note, size)) return;
    const int error = errno;
    Sentinel& s = sentinel();
    const bool silent = error == EAGAIN || error == EWOULDBLOCK;
    common::report_error(
        "station_sentinel",
        "the group of process " + std::to_string(g.id) + " could not be noted with the sentinel (" +
            std::strerror(error) + ")" +
            (silent
                 ? ": the sentinel (process " + std::to_string(s.pid) + ") took no note within " +
                       std::to_string(send_timeout_s) + " s; it is ended and replaced"
                 : std::string(": it may outlive a station that is killed")));
    if (!silent || s.pid <= 0) return;
    sentinel_socket = -1;
    s.silent = s.pid;
    ::kill(s.pid, SIGKILL);
}

void watch(int socket, pid_t pid);

// Starts a sentinel (its mutex held) with the groups that still exist written into its socket
// before it runs, so that a station killed at once leaves none of them; false when it cannot,
// with why in `why_not`.
bool start_sentinel(std::string& why_not) {
    Sentinel& s = sentinel();
    int ends[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) {
        why_not = std::string("no socket for it: ") + std::strerror(errno);
        return false;
    }
    const timeval timeout{send_timeout_s, 0};
    ::setsockopt(ends[0], SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
    ::setsockopt(ends[0], SOL_SOCKET, SO_SNDBUF, &send_buffer, sizeof send_buffer);
    common::note_group(s.groups);
    std::string notes;
    for (const Group& g : s.groups) {
        char note[48];
        notes.append(note, common::group_note(note, sizeof note, g.id, g.start));
    }
    // What does not fit in the buffer follows once it runs.
    std::size_t written = 0;
    while (written < notes.size()) {
        const ssize_t n = ::send(ends[0], notes.data() + written, notes.size() - written,
                                 MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n <= 0) break;
        written += std::size_t(n);
    }
    const std::string program = sentinel_program();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, ends[1], STDIN_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none, defaults;
    sigemptyset(&none);
    sigemptyset(&defaults);
    for (int signal : {SIGPIPE, SIGINT, SIGTERM, SIGHUP, SIGCHLD}) sigaddset(&defaults, signal);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    // A group of its own: a kill of the station's group leaves it to do its work.
    posix_spawnattr_setpgroup(&attributes, 0);
    posix_spawnattr_setflags(
        &attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP);
    std::string mark = station_mark();
    char* argv[] = {const_cast<char*>(program_names::sentinel), mark.data(), nullptr};
    pid_t pid = 0;
    const int failed = ::posix_spawn(&pid, program.c_str(), &actions, &attributes, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    ::close(ends[1]);
    if (failed != 0) {
        ::close(ends[0]);
        why_not = "cannot start " + program + " (" + std::strerror(failed) +
                  "); build it with tools/build.sh station_programs";
        return false;
    }
    s.pid = pid;
    sentinel_socket = ends[0];
    if (written < notes.size() &&
        !send_all(ends[0], notes.data() + written, notes.size() - written))
        common::report_error("station_sentinel",
                             "the new sentinel (process " + std::to_string(pid) +
                                 ") did not take all the groups of the station's programs (" +
                                 std::strerror(errno) +
                                 "): some may outlive a station that is killed");
    std::thread([socket = ends[0], pid] { watch(socket, pid); }).detach();
    return true;
}

// Starts the sentinel unless it runs; false when it cannot.
bool ensure_sentinel() {
    Sentinel& s = sentinel();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (s.pid > 0) return true;
    std::string why_not;
    if (start_sentinel(why_not)) return true;
    if (!s.failure_said)
        common::report_error("station_sentinel",
                             why_not +
                                 ": the programs that the station starts may outlive a "
                                 "station that is killed");
    s.failure_said = true;
    return false;
}

// Starts a new sentinel (its mutex held) unless the replacements have reached their rate:
// then `end` gets the seconds until one may start.
void replace(SentinelEnd& end) {
    Sentinel& s = sentinel();
    const auto now = std::chrono::steady_clock::now();
    while (!s.replaced.empty() && now - s.replaced.front() >= replaced_window)
        s.replaced.pop_front();
    if (int(s.replaced.size()) >= max_replaced) {
        const auto wait = s.replaced.front() + replaced_window - now;
        end.paused_s = std::max(1, int(std::chrono::ceil<std::chrono::seconds>(wait).count()));
        return;
    }
    s.replaced.push_back(now);
    if (start_sentinel(end.why_not)) {
        end.new_pid = s.pid;
        end.groups = int(s.groups.size());
    }
}

std::string how_it_ended(const SentinelEnd& end) {
    const auto named = [](int signal) {
        const char* name = ::sigabbrev_np(signal);
        return std::to_string(signal) + (name ? std::string(" (SIG") + name + ")" : std::string());
    };
    if (end.silent)
        return "took no note within " + std::to_string(send_timeout_s) +
               " s, and the station ended it";
    if (end.status >= 0 && WIFSTOPPED(end.status))
        return "was stopped by signal " + named(WSTOPSIG(end.status)) +
               ", and the station ended it";
    if (end.status >= 0 && WIFSIGNALED(end.status))
        return "was killed by signal " + named(WTERMSIG(end.status));
    if (end.status >= 0 && WIFEXITED(end.status))
        return "ended with status " + std::to_string(WEXITSTATUS(end.status));
    return "ended";
}

// Says `end` on standard error and to whoever hears of the ends.
void tell(const SentinelEnd& end) {
    std::string said;
    if (end.after_pause)
        said = "after the pause, ";
    else
        said = "the sentinel (process " + std::to_string(end.pid) + ") " + how_it_ended(end) + "; ";
    if (end.paused_s > 0)
        said += "no new one for " + std::to_string(end.paused_s) + " s: sentinels have ended " +
                std::to_string(max_replaced) + " times within " +
                std::to_string(replaced_window.count()) +
                " s (look at their error output above); until then the programs that the "
                "station starts may outlive a station that is killed";
    else if (end.new_pid > 0)
        said += "a new one (process " + std::to_string(end.new_pid) +
                ") took over, with the groups of the station's programs that it held (" +
                std::to_string(end.groups) + ")";
    else
        said += "no new one: " + end.why_not +
                ". The programs that the station starts may outlive a station that is killed";
    common::report_error("station_sentinel", said);
    Sentinel& s = sentinel();
    std::lock_guard<std::mutex> lock(s.tell_mutex);
    if (s.tell) s.tell(end);
}

// Waits for the sentinel `pid` to end or stop (a stopped one is ended: it would do nothing once
// the station is gone), says so, and starts a new one, at once or after a pause. The sentinel
// never writes: the socket is only held.
void watch(int socket, pid_t pid) {
    SentinelEnd end;
    end.pid = pid;
    int status = 0;
    pid_t waited;
    while ((waited = ::waitpid(pid, &status, WUNTRACED)) < 0 && errno == EINTR) {
    }
    if (waited == pid) end.status = status;
    if (waited == pid && WIFSTOPPED(status)) {
        ::kill(pid, SIGKILL);
        while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
        }
    }
    Sentinel& s = sentinel();
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        if (sentinel_socket == socket) sentinel_socket = -1;
        ::close(socket);
        end.silent = s.silent == pid;
        s.pid = 0;
        replace(end);
    }
    tell(end);
    while (end.paused_s > 0) {
        std::this_thread::sleep_for(std::chrono::seconds(end.paused_s));
        SentinelEnd again;
        again.pid = pid;
        again.after_pause = true;
        {
            std::lock_guard<std::mutex> lock(s.mutex);
            if (s.pid > 0) return;  // a program's start has started one meanwhile
            replace(again);
        }
        tell(again);
        end = again;
    }
}

// Between fork and exec: nothing that allocates or locks.
void say_in_child(const char* text) {
    [[maybe_unused]] const ssize_t n = ::write(STDERR_FILENO, text, std::strlen(text));
}

}  // namespace

const std::string& station_mark() {
    static const std::string mark = [] {
        const pid_t self = ::getpid();
        std::string value =
            std::to_string(self) + '-' + std::to_string(common::process_start_time(self));
        ::setenv(station_mark_variable, value.c_str(), 1);
        return value;
    }();
    return mark;
}

QProcessEnvironment unmarked_environment() {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QString::fromLatin1(station_mark_variable));
    return env;
}

void on_sentinel_end(std::function<void(const SentinelEnd&)> tell) {
    Sentinel& s = sentinel();
    std::lock_guard<std::mutex> lock(s.tell_mutex);
    s.tell = std::move(tell);
}

void end_with_station(QProcess& process) {
    station_mark();
    ensure_sentinel();
    // Every start: a sentinel that could not be started is tried again, and an environment of
    // the process's own gets the mark (Starting comes before the fork).
    QObject::connect(&process, &QProcess::stateChanged, [&process](QProcess::ProcessState state) {
        if (state != QProcess::Starting) return;
        ensure_sentinel();
        QProcessEnvironment env = process.processEnvironment();
        const QString variable = QString::fromLatin1(station_mark_variable);
        const QString mark = QString::fromStdString(station_mark());
        if (!env.isEmpty() && env.value(variable) != mark) {
            env.insert(variable, mark);
            process.setProcessEnvironment(env);
        }
    });
    // The station notes the group too: with a sentinel that took over meanwhile.
    QObject::connect(&process, &QProcess::started, [&process] {
        const Group g{pid_t(process.processId()),
                      common::process_start_time(pid_t(process.processId()))};
        if (g.id <= 1 || g.start == 0) return;
        Sentinel& s = sentinel();
        std::lock_guard<std::mutex> lock(s.mutex);
        common::note_group(s.groups, &g);
        send_note(g);
    });
    const pid_t station = ::getpid();
    const std::function<void()> before = process.childProcessModifier();
    process.setChildProcessModifier([before, station] {
        if (before) before();
        ::setpgid(0, 0);
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != station) ::_exit(127);  // the station has ended already
        const int socket = sentinel_socket.load();
        if (socket < 0) return;
        char note[48];
        const pid_t self = ::getpid();
        const std::size_t size =
            common::group_note(note, sizeof note, self, common::process_start_time(self));
        // No waiting here: a sentinel that does not read is the station's to find.
        if (size == 0 || !send_all(socket, note, size, MSG_DONTWAIT))
            say_in_child(
                "arena: station_sentinel: a program's group could not be noted with the "
                "sentinel; the station notes it once the program runs\n");
    });
}

}  // namespace station
