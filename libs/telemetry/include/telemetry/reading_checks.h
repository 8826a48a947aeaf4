#pragma once

#include <rosdds/msg/nav_msgs.h>
#include <rosdds/msg/sensor_msgs.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>

namespace telemetry {

// Why a sensor message cannot be used, or an empty text when it can. A scan needs the
// ranges of the five beams; an odometry message needs a position that gives a cell. A
// range or a yaw that is not a number is a reading like any other.
std::string scan_problem(const sensor_msgs::msg::LaserScan& scan);
std::string odometry_problem(const nav_msgs::msg::Odometry& odom);

// Counts the sensor messages that were dropped as unusable, and words the report for
// standard error: one line for a topic's first drop, then at most one a second per topic.
// drop() is called from one thread; total() from any.
class DroppedReadings {
public:
    using Clock = std::chrono::steady_clock;

    // Counts one dropped message; returns the line to report now, if one is due.
    std::optional<std::string> drop(const std::string& topic, const std::string& reason,
                                    Clock::time_point now = Clock::now());
    std::uint64_t total() const { return total_.load(); }

private:
    struct Topic {
        std::uint64_t unreported = 0;
        std::optional<Clock::time_point> last_report;
    };
    std::map<std::string, Topic> topics_;
    std::atomic<std::uint64_t> total_{0};
};

}  // namespace telemetry
