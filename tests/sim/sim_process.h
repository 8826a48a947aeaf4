#pragma once

// Starting the simulator programs from tests: each on a free loopback port, ended by its
// process id in every outcome.

#include <sys/types.h>
#include <map>
#include <memory>
#include <string>
#include <vector>
#include "dds_domain.h"

namespace simtest {

// A free TCP port on 127.0.0.1.
int free_port();

std::string bin(const std::string& program);  // path of a built program

struct Finished {
    int exit_code = -1;
    std::string out, err;
};

// Runs a program to its end (killed after `timeout_s`), with extra environment variables.
Finished run(const std::string& program, const std::vector<std::string>& args,
             const std::map<std::string, std::string>& env, int timeout_s = 60);

// A running program; the destructor ends it by its id (SIGTERM, then SIGKILL) and reaps it.
class Process {
public:
    Process(const std::string& program, const std::vector<std::string>& args,
            const std::map<std::string, std::string>& env);
    ~Process();
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;

    pid_t pid() const { return pid_; }
    bool running();
    // Waits up to `timeout_s` for the end; the exit code, or -1 (still running or killed).
    int wait(int timeout_s);
    std::string out() const;
    std::string err() const;

private:
    pid_t pid_ = -1;
    int status_ = 0;
    bool reaped_ = false;
    std::string out_path_, err_path_;
};

// A gzserver on a port of its own; ready once it answers.
class Server {
public:
    explicit Server(const std::string& world, std::vector<std::string> options = {},
                    int domain = testsupport::test_domain());
    std::map<std::string, std::string> env() const;  // for gz calls to this server
    int port() const { return port_; }
    Process& process() { return *process_; }
    bool ready() const { return ready_; }

private:
    int port_;
    int domain_;
    std::unique_ptr<Process> process_;
    bool ready_ = false;
};

}  // namespace simtest
