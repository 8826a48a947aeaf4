#pragma once

// Starting the sample contestant's scripts as the station does ("python3 contest.py" in the
// project folder), and a listener on the robot's odometry.

#include "sim_process.h"

#include <rosdds/rosdds.h>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace contestanttest {

// A fresh folder holding copies of the project's contest.py and debug.py.
std::string project_copy(const std::string& name);

// The environment for the scripts: the build's programs on PATH (or not), a domain of its own.
std::map<std::string, std::string> script_env(int domain, bool programs_on_path = true);

// Starts "python3 SCRIPT ARGS..." in `folder`; the command line is exactly that.
std::unique_ptr<simtest::Process> start_script(const std::string& folder, const std::string& script,
                                               const std::vector<std::string>& args,
                                               const std::map<std::string, std::string>& env);

// The process's command line, its words joined by blanks; and the program it runs.
std::string command_line(int pid);
std::string executable(int pid);

// Latest odometry of the robot and every cell it has been in, in order.
class OdomWatch {
public:
    explicit OdomWatch(int domain);
    ~OdomWatch();

    // Waits until `test` holds (checked under the lock) or `timeout` passes.
    bool wait(const std::function<bool()>& test, std::chrono::seconds timeout);
    void publish_control(const std::string& text);
    // A note when more than one node publishes odometry on the domain (another simulator:
    // a test on the same domain id elsewhere on the machine), else empty.
    std::string crosstalk() const;

    double x = 0, y = 0, yaw = 0, speed = 0;
    long count = 0;
    std::vector<std::pair<int, int>> cells;
    std::mutex mutex;

private:
    rosdds::Node::SharedPtr node_;
    rosdds::Subscription<nav_msgs::msg::Odometry>::SharedPtr odom_sub_;
    rosdds::Publisher<std_msgs::msg::String>::SharedPtr control_;
    std::thread spinner_;
};

}  // namespace contestanttest
