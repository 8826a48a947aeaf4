// The station while it follows a run: the robot's odometry at 50 Hz and its laser scan at
// 20 Hz come from this program, the plots are live, Start is pressed and the contest clock
// runs from the start line on (its labels change a hundred times a second, the speed labels
// ten times). Beside it the reference, the plots alone: the same station with the same robot,
// Start not pressed and the clock (armed from the start, so it starts at the start line all
// the same) stopped with Stop once it runs. The difference between the two is what the clock
// and the speed labels cost. Prints each one's CPU use and their ratio, median of alternating
// rounds (a station program of its own each round); it measures and does not judge.
//   bench_station_follow [SECONDS_PER_ROUND]   (default 5; 3 rounds each)
// Runs in a temporary copy of the settings and pictures, the stand-ins of platform/testbin
// first on PATH; DDS domain ROS_DOMAIN_ID (default 17).

#include <rosdds/rosdds.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "bench_support.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr double kCell = 0.18;      // metres
constexpr double kStartY = -1.35;   // centre of the start cell (0, 0)
constexpr double kColumnX = -1.35;  // the robot drives in column 0
constexpr double kPi = 3.14159265358979;

// Where the robot is `t` seconds into the round, in cells north of the start cell's centre:
// one cell a second out of the start cell, across the start line into (0, 6), then back and
// forth between (0, 6) and (0, 2), so that it crosses the start line once and never reaches
// the goal.
double cells_driven(double t) {
    if (t < 6) return t;
    const double u = std::fmod(t - 6, 8);
    return u < 4 ? 6 - u : 2 + (u - 4);
}

bool heading_north(double t) { return t < 6 || std::fmod(t - 6, 8) >= 4; }

nav_msgs::msg::Odometry odometry_at(double t) {
    nav_msgs::msg::Odometry odom;
    odom.header.stamp = rosdds::Node::now();
    odom.header.frame_id = "odom";
    odom.child_frame_id = "base_footprint";
    const double wobble = 0.05 * std::sin(kPi * t);  // a little steering, so the turn rate moves
    const double yaw = (heading_north(t) ? kPi / 2 : -kPi / 2) + wobble;
    odom.pose.pose.position.x = kColumnX;
    odom.pose.pose.position.y = kStartY + kCell * cells_driven(t);
    odom.pose.pose.orientation.z = std::sin(yaw / 2);
    odom.pose.pose.orientation.w = std::cos(yaw / 2);
    odom.twist.twist.linear.x = kCell;
    odom.twist.twist.angular.z = 0.05 * kPi * std::cos(kPi * t);
    return odom;
}

// 360 beams as the robot's laser gives them; the wall distances change all the time.
sensor_msgs::msg::LaserScan scan_at(double t) {
    sensor_msgs::msg::LaserScan scan;
    scan.header.stamp = rosdds::Node::now();
    scan.header.frame_id = "laser";
    scan.angle_min = -1.5707963f;
    scan.angle_max = 1.5620697f;
    scan.angle_increment = (scan.angle_max - scan.angle_min) / 359;
    scan.range_min = 0.02f;
    scan.range_max = 2.0f;
    scan.ranges.resize(360);
    for (std::size_t i = 0; i < scan.ranges.size(); ++i)
        scan.ranges[i] = float(0.12 + 0.05 * std::sin(2 * kPi * (0.5 * t + double(i) / 360)));
    return scan;
}

class Telemetry {
public:
    explicit Telemetry(const rosdds::Node::SharedPtr& node)
        : odom_(node->create_publisher<nav_msgs::msg::Odometry>("/odom", 10)),
          scan_(node->create_publisher<sensor_msgs::msg::LaserScan>("/scan", 10)) {}

    bool wait_for_station() const {
        return odom_->wait_for_subscriptions(1, std::chrono::seconds(30)) &&
               scan_->wait_for_subscriptions(1, std::chrono::seconds(30));
    }
    void restart() { tick_ = 0; }

    // Sends for `seconds` on the 10 ms grid of the round: odometry on every second step, the
    // scan on every fifth.
    void send_for(double seconds) {
        const auto step = std::chrono::milliseconds(10);
        if (tick_ == 0) begin_ = Clock::now();
        const long long end = tick_ + std::llround(seconds * 100);
        for (; tick_ < end; ++tick_) {
            std::this_thread::sleep_until(begin_ + tick_ * step);
            const double t = double(tick_) / 100;
            if (tick_ % 2 == 0) odom_->publish(odometry_at(t));
            if (tick_ % 5 == 0) scan_->publish(scan_at(t));
        }
    }

private:
    rosdds::Publisher<nav_msgs::msg::Odometry>::SharedPtr odom_;
    rosdds::Publisher<sensor_msgs::msg::LaserScan>::SharedPtr scan_;
    Clock::time_point begin_;
    long long tick_ = 0;
};

std::string read_all(const fs::path& file) {
    std::ifstream in(file);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool wait_for_line(const fs::path& file, const std::string& word, double seconds) {
    const auto end = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                        std::chrono::duration<double>(seconds));
    while (read_all(file).find(word + "\n") == std::string::npos) {
        if (Clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

// One round: a station with PROBE_SCRIPT=`script`, the robot's topics for a warm-up (the
// robot crosses the start line in it) and then for `seconds`; the station's share of a core.
double measure(const std::string& station, const std::string& script, Telemetry& telemetry,
               double seconds) {
    const fs::path out = fs::current_path() / "probe.out";
    setenv("PROBE_SCRIPT", script.c_str(), 1);
    bench::Child child({station, "bench"}, out.string());
    if (!wait_for_line(out, "PLOTTING", 60))
        throw std::runtime_error("the station did not start its plots (" + script + ")");
    if (!telemetry.wait_for_station())
        throw std::runtime_error("the station did not subscribe to /odom and /scan");
    telemetry.restart();
    telemetry.send_for(2.0);
    const std::string said = read_all(out);
    if (said.find(script == "follow" ? "TIMING\n" : "STOPPED\n") == std::string::npos)
        throw std::runtime_error(script == "follow" ? "the contest clock did not start"
                                                    : "the contest clock was not stopped");
    const double cpu0 = bench::cpu_seconds(child.pid());
    const auto begin = Clock::now();
    telemetry.send_for(seconds);
    const double wall = std::chrono::duration<double>(Clock::now() - begin).count();
    return 100.0 * (bench::cpu_seconds(child.pid()) - cpu0) / wall;
}

void print_rounds(const char* name, const std::vector<double>& rounds) {
    std::printf("  %-22s %6.1f %% of a core   (rounds:", name, bench::median(rounds));
    for (double r : rounds) std::printf(" %.1f", r);
    std::printf(")\n");
}

}  // namespace

int main(int argc, char** argv) {
    const double seconds = argc > 1 ? std::max(0.5, std::atof(argv[1])) : 5.0;
    const char* src = std::getenv("ARENA_SOURCE_DIR");
    const char* bin = std::getenv("ARENA_BIN_DIR");
    if (!src || !bin) {
        std::fprintf(stderr,
                     "bench_station_follow: ARENA_SOURCE_DIR and ARENA_BIN_DIR must be set\n");
        return 2;
    }
    const int domain = bench::domain_from_environment(17);
    fs::path folder;
    try {
        folder = bench::station_folder(src, "bench-follow");
        // The contestant program that Start runs: it waits until the station goes.
        std::ofstream(folder / "contest.py") << "import sys\nsys.stdin.read()\n";
        fs::current_path(folder);
        const char* path = std::getenv("PATH");
        setenv("PATH", (std::string(src) + "/platform/testbin:" + (path ? path : "")).c_str(), 1);
        unsetenv("TESTBIN_ROOT");  // the stand-ins of killall and pkill end nothing
        setenv("ROS_DOMAIN_ID", std::to_string(domain).c_str(), 1);

        rosdds::init(domain);
        Telemetry telemetry(std::make_shared<rosdds::Node>("bench_station_follow"));
        const std::string station = std::string(bin) + "/station_probe";
        std::vector<double> follow, plots;
        for (int round = 0; round < 3; ++round) {
            plots.push_back(measure(station, "plots", telemetry, seconds));
            follow.push_back(measure(station, "follow", telemetry, seconds));
        }
        rosdds::shutdown();
        fs::current_path("/");
        fs::remove_all(folder);
        std::printf(
            "station following a run, /odom 50 Hz and /scan 20 Hz, %.1f s x 3 rounds "
            "(median of rounds):\n",
            seconds);
        print_rounds("clock running", follow);
        print_rounds("plots alone", plots);
        std::printf("  ratio clock / plots    %6.2f\n",
                    bench::median(follow) / bench::median(plots));
        return 0;
    } catch (const std::exception& e) {
        if (!folder.empty()) {
            fs::current_path("/");
            fs::remove_all(folder);
        }
        std::fprintf(stderr, "bench_station_follow: %s (DDS domain %d)\n", e.what(), domain);
        return 1;
    }
}
