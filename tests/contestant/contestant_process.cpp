/*
 * Helpers for tests that run contestant scripts against the simulator. They copy the scripts into
 * a fresh project folder, build a minimal environment, start python3 through env, and inspect the
 * started process through /proc. OdomWatch joins a ROS domain, turns each /odom message into
 * position, heading, speed and the list of grid cells entered, and publishes texts on /mycontrol.
 * The subscription callback runs on the spinner thread and writes its fields under mutex, so any
 * reader must hold that mutex, as wait does around each test.
 */
#include "contestant_process.h"

#include "world_fixture.h"

#include <unistd.h>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include "../support/test_env.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace contestanttest {

// The marker file only locates the temporary directory. The folder beside it is removed first
// because copy_file, with default options, fails on a file that already exists.
std::string project_copy(const std::string& name) {
    const std::string src = test_support::arena_env("ARENA_SOURCE_DIR");
    const fs::path marker = simtest::write_temp(name + "-marker", "");
    const fs::path folder = marker.parent_path() / (name + "-project");
    fs::remove_all(folder);
    fs::create_directories(folder);
    for (const char* script : {"contest.py", "debug.py", "robot_program.py"}) {
        fs::copy_file(fs::path(src) / script, folder / script);
    }
    return folder.string();
}

std::map<std::string, std::string> script_env(int domain, bool programs_on_path) {
    // The fixed PATH keeps the caller's environment out; the arena binary folder goes in front
    // only when asked for.
    std::string path = "/usr/local/bin:/usr/bin:/bin";
    if (programs_on_path) path = test_support::arena_env("ARENA_BIN_DIR") + ":" + path;
    return {{"PATH", path}, {"ROS_DOMAIN_ID", std::to_string(domain)}};
}

std::unique_ptr<simtest::Process> start_script(const std::string& folder, const std::string& script,
                                               const std::vector<std::string>& args,
                                               const std::map<std::string, std::string>& env) {
    // env -C runs python3 in the folder under the same process id, with argv[0] "python3".
    std::vector<std::string> argv{"-C", folder, "python3", script};
    argv.insert(argv.end(), args.begin(), args.end());
    return std::make_unique<simtest::Process>("/usr/bin/env", argv, env);
}

std::string command_line(int pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/cmdline", std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // cmdline ends each argument with a NUL. Dropping the last one and turning the rest into
    // spaces gives a single line, in which arguments that contain spaces can no longer be told
    // apart.
    if (!text.empty() && text.back() == '\0') text.pop_back();
    for (char& c : text) {
        if (c == '\0') c = ' ';
    }
    return text;
}

std::string executable(int pid) {
    std::error_code ec;
    const fs::path exe = fs::read_symlink("/proc/" + std::to_string(pid) + "/exe", ec);
    // When the link cannot be read, as for an ended process, the result is an empty name rather
    // than an exception.
    return ec ? "" : exe.filename().string();
}

OdomWatch::OdomWatch(int domain) {
    rosdds::init(domain);
    node_ = std::make_shared<rosdds::Node>("contestant_test");
    odom_sub_ = node_->create_subscription<nav_msgs::msg::Odometry>(
        "/odom", 10, [this](const nav_msgs::msg::Odometry& m) {
            std::lock_guard<std::mutex> lock(mutex);
            const auto& p = m.pose.pose;
            x = p.position.x;
            y = p.position.y;
            const auto& q = p.orientation;
            // Yaw about the z axis from the quaternion, by the standard conversion formula.
            yaw = std::atan2(2 * (q.w * q.z + q.x * q.y), 1 - 2 * (q.y * q.y + q.z * q.z));
            speed = m.twist.twist.linear.x;
            ++count;
            // Cells are 0.18 wide, counted from -1.44. For example, x = -1.35 gives 0.09 / 0.18,
            // which truncates to cell 0, and x = 0.1 gives 1.54 / 0.18 ≈ 8.56, which truncates to
            // cell 8.
            const std::pair<int, int> cell{static_cast<int>((x + 1.44) / 0.18),
                                           static_cast<int>((y + 1.44) / 0.18)};
            // Only a change of cell is appended, so consecutive repeats are dropped, but a cell
            // entered again later is appended again.
            if (cells.empty() || cells.back() != cell) cells.push_back(cell);
        });
    control_ = node_->create_publisher<std_msgs::msg::String>("/mycontrol", 10);
    // The thread owns its own copy of node_, so the node stays alive for as long as the thread
    // runs.
    spinner_ = std::thread([node = node_] { rosdds::spin(node); });
}

OdomWatch::~OdomWatch() {
    rosdds::shutdown();
    spinner_.join();
}

// Checks test under mutex every 10 ms, so test may read the fields the callback writes. Returns
// false once timeout has passed without a true result.
bool OdomWatch::wait(const std::function<bool()>& test, std::chrono::seconds timeout) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < end) {
        {
            std::lock_guard<std::mutex> lock(mutex);
            if (test()) return true;
        }
        std::this_thread::sleep_for(10ms);
    }
    return false;
}

std::string OdomWatch::crosstalk() const {
    const std::size_t n = odom_sub_->get_publisher_count();
    // One publisher is the simulator being watched; more than one yields a message naming the
    // count and domain, otherwise the result is empty.
    if (n <= 1) return "";
    return std::to_string(n) + " publishers of /odom on domain " +
           std::to_string(rosdds::domain_id()) + ": another simulator shares this domain id\n";
}

void OdomWatch::publish_control(const std::string& text) {
    // Waits up to 30 s for a subscriber before publishing, then up to 5 s for all subscribers to
    // acknowledge before returning.
    if (!control_->wait_for_subscriptions(1, 30s)) {
        throw std::runtime_error("nobody subscribes /mycontrol");
    }
    std_msgs::msg::String m;
    m.data = text;
    control_->publish(m);
    control_->wait_for_all_acked(5s);
}

}  // namespace contestanttest
