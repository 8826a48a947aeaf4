/*
 * Makes the programs that the station starts end with it. ensure_sentinel spawns station_sentinel
 * under a mutex, gives it one end of a Unix socket pair as its standard input, and keeps the other
 * end in sentinel_socket. end_with_station chains a child modifier onto each QProcess. Between
 * fork and exec, that modifier moves the child into a group of its own, asks for SIGKILL when its
 * parent thread ends, and sends the sentinel a note of its pid and start time. Each Starting state
 * runs ensure_sentinel again, so a sentinel killed from outside is replaced before the next fork.
 */
#include "window/ends_with_station.h"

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

#include <atomic>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>

#include "common/group_note.h"
#include "common/guard.h"

// Passed to posix_spawn, so the sentinel gets the station's environment.
extern char** environ;

namespace station {

namespace {

// The station's end of the sentinel's socket; read by the children between fork and exec.
std::atomic<int> sentinel_socket{-1};

// A pid of 0 means no sentinel has been started; the mutex serialises the ensure_sentinel calls
// that read and write these fields.
struct Sentinel {
    std::mutex mutex;
    pid_t pid = 0;
    bool failure_said = false;
};
Sentinel& sentinel() {
    static Sentinel s;
    return s;
}

// The sentinel's program: beside the station's own, or in libexec beside bin.
std::string sentinel_program() {
    const QString own = QCoreApplication::applicationDirPath();
    for (const QString& file : {own + QStringLiteral("/station_sentinel"),
                                own + QStringLiteral("/../libexec/station_sentinel")}) {
        if (QFile::exists(file)) return QFile::encodeName(file).toStdString();
    }
    // When neither file exists, the path beside the station is still returned, so the spawn
    // failure names it.
    return QFile::encodeName(own + QStringLiteral("/station_sentinel")).toStdString();
}

// Starts the sentinel unless it runs; false when it cannot.
bool ensure_sentinel() {
    Sentinel& s = sentinel();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (s.pid > 0) {
        // WNOHANG returns 0 only while the child still runs; any other result is taken to mean it
        // has ended.
        if (::waitpid(s.pid, nullptr, WNOHANG) == 0) return true;
        // It has ended (killed from outside): a new one takes over.
        ::close(sentinel_socket.exchange(-1));
        s.pid = 0;
    }
    int ends[2];
    // SOCK_CLOEXEC keeps both ends out of the programs the station execs; the dup2 onto standard
    // input gives the sentinel a copy without the flag.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) {
        if (!s.failure_said)
            common::report_error("station_sentinel",
                                 std::string("no socket for it: ") + std::strerror(errno));
        s.failure_said = true;
        return false;
    }
    const std::string program = sentinel_program();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, ends[1], STDIN_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    // Descriptors from 3 up are closed in the sentinel, so it holds only its socket end and the
    // null output.
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none, defaults;
    sigemptyset(&none);
    sigemptyset(&defaults);
    // These signals start at their default action in the sentinel, with none blocked, whatever the
    // station set for itself.
    for (int signal : {SIGPIPE, SIGINT, SIGTERM, SIGHUP, SIGCHLD}) sigaddset(&defaults, signal);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    // A group of its own: a kill of the station's group leaves it to do its work.
    posix_spawnattr_setpgroup(&attributes, 0);
    posix_spawnattr_setflags(
        &attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP);
    char* argv[] = {const_cast<char*>("station_sentinel"), nullptr};
    pid_t pid = 0;
    const int failed = ::posix_spawn(&pid, program.c_str(), &actions, &attributes, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    ::close(ends[1]);
    if (failed != 0) {
        ::close(ends[0]);
        if (!s.failure_said)
            common::report_error("station_sentinel",
                                 "cannot start " + program + " (" + std::strerror(failed) +
                                     "): the programs that the station starts may outlive a "
                                     "station that is killed; build it with tools/build.sh "
                                     "station_programs");
        s.failure_said = true;
        return false;
    }
    s.pid = pid;
    sentinel_socket = ends[0];
    return true;
}

}  // namespace

void end_with_station(QProcess& process) {
    ensure_sentinel();
    // Every start checks that the sentinel still runs (Starting comes before the fork).
    QObject::connect(&process, &QProcess::stateChanged, [](QProcess::ProcessState state) {
        if (state == QProcess::Starting) ensure_sentinel();
    });
    // Taken in the station before the fork, because getpid in the child would return the child's
    // own id.
    const pid_t station = ::getpid();
    const std::function<void()> before = process.childProcessModifier();
    process.setChildProcessModifier([before, station] {
        if (before) before();
        ::setpgid(0, 0);
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != station) ::_exit(127);  // the station has ended already
        // The value is -1 when no sentinel runs; the child then relies on the parent-death signal
        // alone.
        const int socket = sentinel_socket.load();
        if (socket < 0) return;
        char note[48];
        const pid_t self = ::getpid();
        const std::size_t size =
            common::group_note(note, sizeof note, self, common::process_start_time(self));
        // MSG_NOSIGNAL keeps a closed socket from raising SIGPIPE in the child, and MSG_DONTWAIT
        // keeps a full one from blocking it; a failed send is ignored.
        if (size > 0) ::send(socket, note, size, MSG_NOSIGNAL | MSG_DONTWAIT);
    });
}

}  // namespace station
