/*
 * Starts the simulator programs as child processes for tests and benchmarks. Process forks and
 * execs a program with its output sent to temporary files, inherits the environment with given
 * keys replaced, and ends the child on destruction; run wraps it for a command that should finish,
 * returning exit code and both outputs. Server picks a free loopback port, starts gzserver with
 * that port in GAZEBO_MASTER_URI and polls /status until it answers, and its env() gives gz runs
 * the same address.
 */
#include "sim_process.h"

#include "world_fixture.h"

#include <httplib.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <thread>
#include "../support/test_env.h"

extern char** environ;

namespace simtest {

// Binding to port 0 lets the kernel choose an unused loopback port, which getsockname reads back;
// the socket is then closed, so the port is only free at that moment and another process may take
// it first.
int free_port() {
    const int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = 0;
    socklen_t len = sizeof addr;
    if (bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        getsockname(s, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
        close(s);
        throw std::runtime_error("no free port");
    }
    close(s);
    return ntohs(addr.sin_port);
}

std::string bin(const std::string& program) {
    return test_support::arena_env("ARENA_BIN_DIR") + "/" + program;
}

static std::string slurp(const std::string& path) {
    std::ifstream in(path);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

Process::Process(const std::string& program, const std::vector<std::string>& args,
                 const std::map<std::string, std::string>& env) {
    static int counter = 0;
    const std::string tag = std::to_string(getpid()) + "-" + std::to_string(++counter);
    out_path_ = write_temp("out-" + tag, "");
    err_path_ = write_temp("err-" + tag, "");
    std::vector<std::string> envs;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        const std::string key = entry.substr(0, entry.find('='));
        // Inherited entries whose key is set in env are dropped, so env replaces rather than
        // duplicates them.
        if (!env.count(key)) envs.push_back(entry);
    }
    for (const auto& [k, v] : env) envs.push_back(k + "=" + v);
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (std::string& e : envs) envp.push_back(e.data());
    envp.push_back(nullptr);
    // Its standard channels, and a pipe for the errno of a program that cannot be run.
    const int fds[3] = {::open("/dev/null", O_RDONLY | O_CLOEXEC),
                        ::open(out_path_.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC),
                        ::open(err_path_.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC)};
    int report[2] = {-1, -1};
    // If any file or the pipe cannot be opened, no child is forked and pid_ of -1 leads to the "no
    // process" error below.
    const bool ready = fds[0] >= 0 && fds[1] >= 0 && fds[2] >= 0 && pipe2(report, O_CLOEXEC) == 0;
    const pid_t parent = getpid();
    pid_ = ready ? fork() : -1;
    if (pid_ == 0) {
        // The child dies with the test: an aborted test leaves no simulator behind.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        // If the parent died before prctl took effect, the child is already orphaned and would not
        // get the signal, so it exits.
        if (getppid() != parent) _exit(127);
        // dup2 copies lose O_CLOEXEC, so only descriptors 0 to 2 survive the exec; the originals
        // and the pipe's write end close.
        for (int fd = 0; fd < 3; ++fd) dup2(fds[fd], fd);
        execve(program.c_str(), argv.data(), envp.data());
        const int error = errno;
        [[maybe_unused]] const ssize_t written = write(report[1], &error, sizeof error);
        _exit(127);
    }
    for (int fd : fds)
        if (fd >= 0) close(fd);
    if (report[1] >= 0) close(report[1]);
    int error = 0;
    ssize_t n = 0;
    if (pid_ > 0) {
        // With the write end closed here, read returns 0 once exec succeeds and the child's copy
        // closes, or the child's errno when exec fails; EINTR retries.
        while ((n = read(report[0], &error, sizeof error)) < 0 && errno == EINTR) {
        }
    }
    if (report[0] >= 0) close(report[0]);
    if (pid_ < 0) throw std::runtime_error("cannot start " + program + ": no process");
    // A failed exec is reaped at once and reported with the system's text for its errno.
    if (n == static_cast<ssize_t>(sizeof error)) {
        waitpid(pid_, nullptr, 0);
        reaped_ = true;
        throw std::runtime_error("cannot start " + program + ": " + std::strerror(error));
    }
}

bool Process::running() {
    if (reaped_) return false;
    const pid_t r = waitpid(pid_, &status_, WNOHANG);
    if (r == pid_) reaped_ = true;
    return !reaped_;
}

int Process::wait(int timeout_s) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(timeout_s);
    while (running() && std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (!reaped_) return -1;
    return WIFEXITED(status_) ? WEXITSTATUS(status_) : -1;
}

Process::~Process() {
    if (pid_ <= 0 || !running()) return;
    kill(pid_, SIGTERM);
    // SIGTERM gets 10 s to work before SIGKILL and a blocking reap.
    if (wait(10) == -1 && running()) {
        kill(pid_, SIGKILL);
        waitpid(pid_, &status_, 0);
    }
}

std::string Process::out() const { return slurp(out_path_); }
std::string Process::err() const { return slurp(err_path_); }

Finished run(const std::string& program, const std::vector<std::string>& args,
             const std::map<std::string, std::string>& env, int timeout_s) {
    Process p(program, args, env);
    Finished r;
    // On a timeout exit_code is -1 and the child may still run; the outputs are read as far as
    // written, and p's destructor then ends it.
    r.exit_code = p.wait(timeout_s);
    r.out = p.out();
    r.err = p.err();
    return r;
}

Server::Server(const std::string& world, std::vector<std::string> options, int domain)
    : port_(free_port()), domain_(domain) {
    if (!world.empty()) options.push_back(world);
    process_ = std::make_unique<Process>(bin("gzserver"), options, env());
    httplib::Client http("127.0.0.1", port_);
    // A 200 ms connect timeout with 50 ms pauses polls /status for up to 30 s, stopping early if
    // gzserver ends; ready_ stays false on either failure.
    http.set_connection_timeout(0, 200000);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < end && process_->running()) {
        if (auto res = http.Get("/status"); res && res->status == 200) {
            ready_ = true;
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

std::map<std::string, std::string> Server::env() const {
    return {{"GAZEBO_MASTER_URI", "http://localhost:" + std::to_string(port_)},
            {"ROS_DOMAIN_ID", std::to_string(domain_)}};
}

}  // namespace simtest
