/*
 * Starts child programs for the tests with fork and execvpe, and ends them by process id. spawn is
 * shared by run_program and ServerProcess. run_program merges standard output and standard error
 * into one pipe and stops waiting after 60 s. ServerProcess reads only the server's first line to
 * learn its address, and leaves its log to a file or to the test's standard error. A failed exec
 * is reported through a close-on-exec pipe, so callers get an exception instead of a child that
 * exits with 127.
 */
#include "server_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>
#include <thread>

// The parent's environment, copied into every child so that PATH and the ctest variables still
// reach it.
extern char** environ;

namespace fs = std::filesystem;

namespace evaltest {
namespace {

// The pointers point into `texts`, so the strings must outlive the returned vector and must not be
// changed meanwhile; the closing nullptr is the end marker that exec expects.
std::vector<char*> pointers(std::vector<std::string>& texts) {
    std::vector<char*> out;
    for (auto& t : texts) out.push_back(t.data());
    out.push_back(nullptr);
    return out;
}

// Standard output goes to out_fd, standard error to err_fd (-1: the test's own). The child
// gets the parent-death signal: a test that dies (an abort, a timeout's kill) leaves no
// server behind holding ctest's output open.
pid_t spawn(std::vector<std::string> args, std::vector<std::string> env, int out_fd, int err_fd) {
    for (char** e = environ; *e; ++e) env.emplace_back(*e);  // later entries lose to ours
    auto argv = pointers(args);
    auto envp = pointers(env);
    int report[2];  // the child's errno when the program cannot be run
    // With O_CLOEXEC a successful exec closes the child's write end, so the parent reads
    // end-of-file; only a failed exec writes an errno first.
    if (pipe2(report, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    // Taken before fork so the child can tell whether the parent already died before prctl armed
    // the signal, since a signal armed that late would never come.
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid < 0) {
        close(report[0]);
        close(report[1]);
        throw std::runtime_error("cannot start " + args[0] + ": fork failed");
    }
    if (pid == 0) {
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (getppid() != parent) _exit(127);  // the test ended already
        // dup2 clears the close-on-exec flag on the new descriptor, so standard output survives
        // the exec even though the pipe end itself has O_CLOEXEC.
        dup2(out_fd, STDOUT_FILENO);
        if (err_fd >= 0) dup2(err_fd, STDERR_FILENO);
        execvpe(argv[0], argv.data(), envp.data());
        const int error = errno;
        [[maybe_unused]] const ssize_t written = write(report[1], &error, sizeof error);
        // _exit rather than exit, so the forked copy runs none of the test's atexit handlers or
        // static destructors.
        _exit(127);
    }
    // The parent must drop its own write end; otherwise read would never see end-of-file after a
    // successful exec.
    close(report[1]);
    int error = 0;
    ssize_t n = 0;
    while ((n = read(report[0], &error, sizeof error)) < 0 && errno == EINTR) {
    }
    close(report[0]);
    // A whole int can only come from the failure path; the child is reaped there so it does not
    // linger as a zombie.
    if (n == static_cast<ssize_t>(sizeof error)) {
        waitpid(pid, nullptr, 0);
        throw std::runtime_error("cannot start " + args[0] + ": " + std::strerror(error));
    }
    return pid;
}

int wait_exit(pid_t pid) {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0)
        if (errno != EINTR) return -1;
    // An end by signal and a waitpid error both give -1, which callers read as "did not exit
    // normally".
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Waits up to `seconds` for the child to end; true when it has (and is reaped).
bool wait_exit_for(pid_t pid, int seconds, int& code) {
    // Polls with WNOHANG every 10 ms, so a child that never ends costs at most `seconds` plus one
    // sleep.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < end) {
        int status = 0;
        const pid_t r = waitpid(pid, &status, WNOHANG);
        if (r == pid) {
            code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

}  // namespace

TempDir::TempDir() {
    std::random_device seed;
    for (int i = 0; i < 100; ++i) {
        fs::path candidate = fs::temp_directory_path() / ("evaltest-" + std::to_string(seed()));
        // create_directory returns false when the name already exists, so a clash simply tries
        // another random number, up to 100 times.
        if (fs::create_directory(candidate)) {
            path_ = candidate;
            return;
        }
    }
    throw std::runtime_error("cannot create a temporary folder");
}

TempDir::~TempDir() {
    std::error_code ec;
    // The error_code overload keeps the destructor from throwing when removal fails.
    fs::remove_all(path_, ec);
}

RunResult run_program(const std::vector<std::string>& args, const std::vector<std::string>& env) {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    RunResult result;
    pid_t pid = -1;
    try {
        // Both standard streams get the same write end, so the output holds them in the order they
        // were written.
        pid = spawn(args, env, fds[1], fds[1]);
    } catch (...) {
        close(fds[0]);
        close(fds[1]);
        throw;
    }
    // Once the parent's copy is closed, end-of-file arrives when the child and anything it left
    // holding the pipe have closed it.
    close(fds[1]);
    // A program that does not end in time is killed by its id, so no test hangs on it.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    bool open = true;
    while (open) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            end - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            kill(pid, SIGKILL);
            result.output += "\n[killed: it did not end within 60 s]";
            break;
        }
        pollfd p{fds[0], POLLIN, 0};
        // The wait is capped at one second so the deadline is checked again even when nothing is
        // written.
        if (poll(&p, 1, static_cast<int>(std::min<long long>(left.count(), 1000))) <= 0) continue;
        char buffer[4096];
        const ssize_t n = read(fds[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        // Zero is end-of-file; another read error also ends the loop, and wait_exit then collects
        // the exit code.
        if (n <= 0)
            open = false;
        else
            result.output.append(buffer, static_cast<std::size_t>(n));
    }
    close(fds[0]);
    result.exit_code = wait_exit(pid);
    return result;
}

std::string evalserver_program() {
    const char* bin = std::getenv("ARENA_BIN_DIR");
    if (!bin) throw std::runtime_error("ARENA_BIN_DIR is not set: run the tests through ctest");
    return (fs::path(bin) / "evalserver").string();
}

ServerProcess::ServerProcess(const fs::path& data_dir, const std::vector<std::string>& extra_args,
                             const fs::path& log_file) {
    // Port 0 lets the server pick a free port, which it then names on its first line; the data
    // folder goes last as the positional argument.
    std::vector<std::string> args{evalserver_program(), "--port", "0"};
    args.insert(args.end(), extra_args.begin(), extra_args.end());
    args.push_back(data_dir.string());

    const int log_fd =
        log_file.empty() ? -1
                         : open(log_file.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (!log_file.empty() && log_fd < 0)
        throw std::runtime_error("cannot open " + log_file.string() + ": " + std::strerror(errno));
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) {
        if (log_fd >= 0) close(log_fd);
        throw std::runtime_error("pipe failed");
    }
    try {
        pid_ = spawn(args, {}, fds[1], log_fd);
    } catch (...) {
        close(fds[0]);
        close(fds[1]);
        if (log_fd >= 0) close(log_fd);
        throw;
    }
    close(fds[1]);
    if (log_fd >= 0) close(log_fd);

    // The first line says where it listens; its log goes to `log_file` or the test's
    // standard error.
    std::string seen;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // This stops at the first newline, after 30 s, or at end-of-file; bytes past the first line
    // may be read but are dropped.
    while (seen.find('\n') == std::string::npos && std::chrono::steady_clock::now() < end) {
        pollfd p{fds[0], POLLIN, 0};
        if (poll(&p, 1, 100) <= 0) continue;
        char buffer[512];
        const ssize_t n = read(fds[0], buffer, sizeof buffer);
        if (n <= 0) break;
        seen.append(buffer, static_cast<std::size_t>(n));
    }
    close(fds[0]);
    const std::string prefix = "listening on ";
    const auto line_end = seen.find('\n');
    // On any other start, stop() reaps the child and the exception carries whatever it printed.
    if (seen.rfind(prefix, 0) != 0 || line_end == std::string::npos) {
        stop();
        throw std::runtime_error("evalserver did not start: " + seen);
    }
    base_ = seen.substr(prefix.size(), line_end - prefix.size());
}

ServerProcess::~ServerProcess() { stop(); }

int ServerProcess::port() const { return std::stoi(base_.substr(base_.rfind(':') + 1)); }

int ServerProcess::stop() {
    if (pid_ <= 0) return -1;
    const pid_t pid = pid_;
    // Cleared first, so a later call, such as the destructor's after an explicit stop, returns -1
    // and signals nothing.
    pid_ = -1;
    int code = -1;
    kill(pid, SIGTERM);
    // The server gets 20 s to end on SIGTERM before SIGKILL; an end forced that way reports -1.
    if (wait_exit_for(pid, 20, code)) return code;
    kill(pid, SIGKILL);
    wait_exit(pid);
    return -1;
}

TlsPair make_self_signed(const fs::path& dir) {
    TlsPair pair{(dir / "cert.pem").string(), (dir / "key.pem").string()};
    const RunResult r = run_program(
        {"openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
         "-nodes", "-days", "2", "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1",
         "-keyout", pair.key, "-out", pair.cert});
    if (r.exit_code != 0)
        throw std::runtime_error("openssl could not make a certificate: " + r.output);
    return pair;
}

std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path.string());
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void write_file(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
    // The check comes after the write, so both an open failure and a write failure throw.
    if (!out) throw std::runtime_error("cannot write " + path.string());
}

}  // namespace evaltest
