#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

namespace evaltest {

// A fresh folder below the system's temporary folder, removed with everything in it.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

struct RunResult {
    int exit_code = -1;  // -1: ended by a signal
    std::string output;  // standard output, then standard error
};

// Runs a program found on PATH with an argument list (no shell) and waits for it, at most
// 60 s: then it is killed and the exit code is -1.
// `env` adds NAME=VALUE entries to the environment of the child.
RunResult run_program(const std::vector<std::string>& args,
                      const std::vector<std::string>& env = {});

// The evalserver program of this build, on 127.0.0.1 with a free port, until destroyed;
// it is then ended by its process id (SIGTERM, and SIGKILL if it does not end). Its log
// (standard error) is appended to `log_file`, or goes to the test's standard error.
class ServerProcess {
public:
    ServerProcess(const std::filesystem::path& data_dir,
                  const std::vector<std::string>& extra_args = {},
                  const std::filesystem::path& log_file = {});
    ~ServerProcess();
    ServerProcess(const ServerProcess&) = delete;
    ServerProcess& operator=(const ServerProcess&) = delete;

    const std::string& base() const { return base_; }  // "http(s)://127.0.0.1:PORT"
    int port() const;
    // Ends the server with SIGTERM and returns its exit code (-1 when a signal ended it).
    int stop();

private:
    pid_t pid_ = -1;
    std::string base_;
};

std::string evalserver_program();

// A self-signed certificate for 127.0.0.1 made with the openssl program.
struct TlsPair {
    std::string cert;
    std::string key;
};
TlsPair make_self_signed(const std::filesystem::path& dir);

std::string read_file(const std::filesystem::path& path);
void write_file(const std::filesystem::path& path, const std::string& bytes);

}  // namespace evaltest
