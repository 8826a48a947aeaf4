/*
 * Takes from the sensor messages only what the station uses: the five beam ranges at fixed scan
 * indices and, from odometry, the shifted yaw, the position and two speeds.
 */
#include "telemetry/robot_readings.h"

#include <stdexcept>
#include <string>

#include "telemetry/heading.h"

namespace telemetry {

BeamRanges beam_ranges(const sensor_msgs::msg::LaserScan& scan) {
    const auto& ranges = scan.ranges;
    // Needing one more than the highest beam index keeps every index below in bounds; the range
    // values themselves are not checked.
    if (ranges.size() < scan_ranges_needed)
        throw std::out_of_range("laser scan has " + std::to_string(ranges.size()) +
                                " ranges, the station needs at least " +
                                std::to_string(scan_ranges_needed) +
                                " (check the laser of the robot model)");
    BeamRanges beams;
    beams.l = ranges[beam_index_l];
    beams.lf = ranges[beam_index_lf];
    beams.f = ranges[beam_index_f];
    beams.rf = ranges[beam_index_rf];
    beams.r = ranges[beam_index_r];
    return beams;
}

OdometryReading odometry_reading(const nav_msgs::msg::Odometry& odom) {
    const auto& pose = odom.pose.pose;
    const auto& q = pose.orientation;
    OdometryReading reading;
    // The yaw comes from the normalised quaternion and is then shifted by yaw_shift, so it is not
    // the raw atan2 angle.
    reading.yaw = shifted_yaw(quaternion_yaw(q.x, q.y, q.z, q.w));
    reading.x = pose.position.x;
    reading.y = pose.position.y;
    reading.speed_x = odom.twist.twist.linear.x;
    reading.speed_z = odom.twist.twist.angular.z;
    return reading;
}

}  // namespace telemetry
