#pragma once

#include <rosdds/msg/nav_msgs.h>
#include <rosdds/msg/sensor_msgs.h>

#include <cstddef>

namespace telemetry {

// Scan indices of the five beams (index 180 straight ahead, 0 to the right).
inline constexpr std::size_t beam_index_l = 340;
inline constexpr std::size_t beam_index_lf = 270;
inline constexpr std::size_t beam_index_f = 180;
inline constexpr std::size_t beam_index_rf = 90;
inline constexpr std::size_t beam_index_r = 20;
inline constexpr std::size_t scan_ranges_needed = beam_index_l + 1;

// The five beam ranges in metres, as the scan gives them (infinity and not a number kept).
struct BeamRanges {
    double l = 0.0;
    double lf = 0.0;
    double f = 0.0;
    double rf = 0.0;
    double r = 0.0;
};

// Throws std::out_of_range, naming the count, for a scan with fewer than 341 ranges.
BeamRanges beam_ranges(const sensor_msgs::msg::LaserScan& scan);

// What one odometry message gives: the shifted yaw (0 to 2 pi), the position in the world
// frame, the forward speed (m/s) and the turn rate (rad/s, positive to the left).
struct OdometryReading {
    double yaw = 0.0;
    double x = 0.0;
    double y = 0.0;
    double speed_x = 0.0;
    double speed_z = 0.0;
};

// Never throws; the cell of the position is cell_of (telemetry/cell.h), which does.
OdometryReading odometry_reading(const nav_msgs::msg::Odometry& odom);

}  // namespace telemetry
