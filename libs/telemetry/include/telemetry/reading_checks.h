#pragma once

#include <rosdds/drop_report.h>
#include <rosdds/msg/nav_msgs.h>
#include <rosdds/msg/sensor_msgs.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace telemetry {

// Why a sensor message cannot be used, or an empty text when it can. A scan needs the
// ranges of the five beams; an odometry message needs a position that gives a cell. A
// range or a yaw that is not a number is a reading like any other.
std::string scan_problem(const sensor_msgs::msg::LaserScan& scan);
std::string odometry_problem(const nav_msgs::msg::Odometry& odom);

// Counts the sensor messages that were dropped as unusable, and words the report for
// standard error: one line for a topic's first drop, then at most one a second per topic,
// each counting the drops since the line before (rosdds::DropReport). The drops held back
// are reported by due() once their second is over, and by rest() at the end. Any thread.
class DroppedReadings {
public:
    using Clock = rosdds::DropReport::Clock;

    // Counts one dropped message; returns the line to report now, if one is due.
    std::optional<std::string> drop(const std::string& topic, const std::string& reason,
                                    Clock::time_point now = Clock::now());
    // The lines of the topics whose held-back drops are due: a burst that has ended.
    std::vector<std::string> due(Clock::time_point now = Clock::now());
    // The lines of every drop held back.
    std::vector<std::string> rest();
    std::uint64_t total() const { return total_.load(); }

private:
    std::mutex mutex_;
    std::map<std::string, rosdds::DropReport> topics_;
    std::atomic<std::uint64_t> total_{0};
};

}  // namespace telemetry
