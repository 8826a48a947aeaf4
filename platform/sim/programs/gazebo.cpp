// gazebo [options] [WORLD]: runs gzserver with the arguments and gzclient beside it, as two
// processes of those names; when either ends, the other is ended too.

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "common/guard.h"
#include "common/stop_signals.h"

extern char** environ;

namespace {

// Takes the folder of the running executable, so gzserver and gzclient are found beside gazebo:
// /opt/x/bin/gazebo gives /opt/x/bin. readlink does not terminate its text, hence the explicit
// length, and the current folder is used when it fails.
std::string own_folder() {
    std::vector<char> buf(4096);
    const ssize_t n = readlink("/proc/self/exe", buf.data(), buf.size() - 1);
    if (n <= 0) return ".";
    std::string path(buf.data(), static_cast<size_t>(n));
    return path.substr(0, path.rfind('/'));
}

pid_t start(const std::string& program, const std::vector<std::string>& args) {
    std::vector<char*> argv;
    // argv[0] is the bare program name. The pointers stay valid because name and args outlive the
    // posix_spawn call.
    const std::string name = program.substr(program.rfind('/') + 1);
    argv.push_back(const_cast<char*>(name.c_str()));
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    // The child starts with nothing blocked; otherwise it would inherit the mask that run_gazebo
    // sets.
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK);
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, program.c_str(), nullptr, &attr, argv.data(), environ);
    posix_spawnattr_destroy(&attr);
    if (rc != 0) {
        std::cerr << "gazebo: cannot start " << program << " (" << std::strerror(rc)
                  << "); is the build complete?\n";
        return -1;
    }
    return pid;
}

}  // namespace

static int run_gazebo(int argc, char** argv) {
    // Blocking before any child starts leaves stop signals and child exits pending for sigwait, so
    // an exit before the loop begins is not lost.
    sigset_t stop_signals = common::stop_signals();
    sigaddset(&stop_signals, SIGCHLD);
    sigprocmask(SIG_BLOCK, &stop_signals, nullptr);

    const std::vector<std::string> args(argv + 1, argv + argc);
    for (const std::string& a : args) {
        if (a == "-h" || a == "--help") {
            std::cout << "Usage: gazebo [gzserver options] [WORLD_FILE]\n"
                         "Runs gzserver with these arguments and gzclient, its window.\n";
            return 0;
        }
    }
    bool verbose = false;
    // Any argument containing --verbose counts.
    for (const std::string& a : args) verbose = verbose || a.find("--verbose") != std::string::npos;
    const std::string folder = own_folder();
    const pid_t server = start(folder + "/gzserver", args);
    if (server < 0) return 1;
    // A client that fails to start is tolerated, and the server then runs alone.
    const pid_t client = start(folder + "/gzclient", verbose ? std::vector<std::string>{"--verbose"}
                                                             : std::vector<std::string>{});
    int server_status = 0;
    bool server_alive = true, client_alive = client > 0;
    while (server_alive || client_alive) {
        int signal = 0;
        // A stop signal asks both children to end; the loop goes on until each has been reaped.
        sigwait(&stop_signals, &signal);
        if (signal != SIGCHLD) {
            if (server_alive) kill(server, SIGTERM);
            if (client_alive) kill(client, SIGTERM);
            continue;
        }
        int status = 0;
        pid_t pid;
        // Several exits can arrive as one SIGCHLD, so every finished child is reaped. When either
        // one ends, the other is sent SIGTERM.
        while ((pid = waitpid(-1, &status, WNOHANG)) > 0) {
            if (pid == server) {
                server_alive = false;
                server_status = status;
                if (client_alive) kill(client, SIGTERM);
            } else if (pid == client) {
                client_alive = false;
                if (server_alive) kill(server, SIGTERM);
            }
        }
    }
    // The server's exit code is passed on, and a server ended by a signal gives 1.
    if (WIFEXITED(server_status)) return WEXITSTATUS(server_status);
    return 1;
}

int main(int argc, char** argv) {
    return common::run_main("gazebo", [&] { return run_gazebo(argc, argv); });
}
