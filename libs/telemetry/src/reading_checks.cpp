#include "telemetry/reading_checks.h"

#include <stdexcept>

#include "telemetry/cell.h"
#include "telemetry/robot_readings.h"

namespace telemetry {

std::string scan_problem(const sensor_msgs::msg::LaserScan& scan) {
    try {
        beam_ranges(scan);
    } catch (const std::out_of_range& e) {
        return e.what();
    }
    return {};
}

std::string odometry_problem(const nav_msgs::msg::Odometry& odom) {
    const auto& position = odom.pose.pose.position;
    try {
        cell_of(position.x, position.y);
    } catch (const std::domain_error& e) {
        return e.what();
    } catch (const std::out_of_range& e) {
        return e.what();
    }
    return {};
}

std::optional<std::string> DroppedReadings::drop(const std::string& topic,
                                                 const std::string& reason, Clock::time_point now) {
    ++total_;
    Topic& t = topics_[topic];
    ++t.unreported;
    if (t.last_report && now - *t.last_report < std::chrono::seconds(1)) return std::nullopt;
    const std::uint64_t count = t.unreported;
    t.unreported = 0;
    t.last_report = now;
    return "dropped " + std::to_string(count) + " unusable " +
           (count == 1 ? "message" : "messages") + " on " + topic + " (the last: " + reason + ")";
}

}  // namespace telemetry
