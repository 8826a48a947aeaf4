/*
 * Judges whether scan and odometry messages are usable by running the same conversions the readers
 * use and turning their exceptions into reason texts. It also tallies dropped messages per topic,
 * each topic with its own rosdds::DropReport that paces its report lines.
 */
#include "telemetry/reading_checks.h"

#include <stdexcept>

#include "telemetry/cell.h"
#include "telemetry/robot_readings.h"

namespace telemetry {

std::string scan_problem(const sensor_msgs::msg::LaserScan& scan) {
    try {
        // The result is discarded; only whether beam_ranges throws matters, so the check and the
        // reader agree on the range count needed.
        beam_ranges(scan);
    } catch (const std::out_of_range& e) {
        return e.what();
    }
    return {};
}

std::string odometry_problem(const nav_msgs::msg::Odometry& odom) {
    const auto& position = odom.pose.pose.position;
    try {
        // Both the non-finite and the too-far case of cell_index are caught; any other exception
        // passes to the caller.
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
    std::lock_guard<std::mutex> lock(mutex_);
    // total_ is atomic so that total() can read it without taking the mutex.
    ++total_;
    auto it = topics_.find(topic);
    // A topic gets its report on its first drop, so due and rest visit only topics that have
    // dropped something.
    if (it == topics_.end())
        it = topics_.emplace(topic, rosdds::DropReport(topic, "unusable")).first;
    return it->second.drop(reason, now);
}

std::vector<std::string> DroppedReadings::due(Clock::time_point now) {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<std::string> lines;
    for (auto& [topic, report] : topics_)
        if (auto line = report.due(now)) lines.push_back(std::move(*line));
    return lines;
}

std::vector<std::string> DroppedReadings::rest() {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<std::string> lines;
    for (auto& [topic, report] : topics_)
        if (auto line = report.rest()) lines.push_back(std::move(*line));
    return lines;
}

}  // namespace telemetry
