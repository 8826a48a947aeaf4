#pragma once

// What the whole-program benchmarks share: CPU time of a process, a spawned child that is
// ended by its id, the DDS domain from the environment.

#include <sys/types.h>

#include <string>
#include <vector>

namespace bench {

// User + system CPU seconds of a running process (its threads included).
double cpu_seconds(pid_t pid);

// The middle value (the upper one of an even count); 0 for none.
double median(std::vector<double> values);

// A new temporary folder named after `prefix`, holding a copy of the station's settings
// ("config.ini") and pictures ("statics") from the source folder `source`.
std::string station_folder(const std::string& source, const std::string& prefix);

// ROS_DOMAIN_ID from the environment, or `fallback`.
int domain_from_environment(int fallback);

// Starts a program: input from /dev/null, output to `out` (created), errors to /dev/null.
pid_t spawn(const std::vector<std::string>& argv, const std::string& out = "/dev/null");

// A child process (spawn), output to `out`; ended (SIGTERM, then SIGKILL) and reaped by the
// destructor.
class Child {
public:
    explicit Child(const std::vector<std::string>& argv, const std::string& out = "/dev/null");
    ~Child();
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;
    pid_t pid() const { return pid_; }

private:
    pid_t pid_ = -1;
};

}  // namespace bench
