/*
 * Tests the conversion of raw robot messages into readings. beam_ranges picks the five beams by
 * fixed scan index and refuses scans too short to hold them. odometry_reading copies the position
 * and speeds and turns the orientation quaternion into the shifted yaw.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>

#include "telemetry/robot_readings.h"

namespace {

sensor_msgs::msg::LaserScan scan_of(std::size_t count) {
    sensor_msgs::msg::LaserScan scan;
    // Range i is i/1000, so each beam's value shows which index it was read from.
    for (std::size_t i = 0; i < count; ++i) scan.ranges.push_back(static_cast<float>(i) / 1000);
    return scan;
}

TEST(BeamRanges, TakesTheFiveBeamsByIndex) {
    auto scan = scan_of(360);
    const float inf = std::numeric_limits<float>::infinity();
    scan.ranges[180] = inf;
    scan.ranges[20] = std::numeric_limits<float>::quiet_NaN();
    const auto beams = telemetry::beam_ranges(scan);
    // Indices 340, 270, 180, 90 and 20 give l, lf, f, rf and r.
    EXPECT_EQ(beams.l, 0.340f);
    EXPECT_EQ(beams.lf, 0.270f);
    EXPECT_EQ(beams.f, inf);  // kept as the scan gives it
    EXPECT_EQ(beams.rf, 0.090f);
    EXPECT_TRUE(std::isnan(beams.r));
}

TEST(BeamRanges, NeedsAtLeast341Ranges) {
    EXPECT_NO_THROW(telemetry::beam_ranges(scan_of(341)));
    // The highest index read is 340, so 341 ranges is the minimum; anything shorter throws
    // out_of_range.
    EXPECT_THROW(telemetry::beam_ranges(scan_of(340)), std::out_of_range);
    EXPECT_THROW(telemetry::beam_ranges(scan_of(0)), std::out_of_range);
    try {
        telemetry::beam_ranges(scan_of(180));
    } catch (const std::out_of_range& e) {
        // The exception text names how many ranges the scan had.
        EXPECT_NE(std::string(e.what()).find("180 ranges"), std::string::npos) << e.what();
    }
}

TEST(OdometryReading, ShiftedYawPositionAndSpeeds) {
    nav_msgs::msg::Odometry odom;
    odom.pose.pose.position.x = -1.35;
    odom.pose.pose.position.y = 0.4;
    // facing north: yaw pi/2
    odom.pose.pose.orientation.z = std::sin(std::acos(-1.0) / 4);
    odom.pose.pose.orientation.w = std::cos(std::acos(-1.0) / 4);
    odom.twist.twist.linear.x = -0.25;
    odom.twist.twist.angular.z = 1.5;
    const auto r = telemetry::odometry_reading(odom);
    // The reading's yaw is the quaternion yaw plus the station constant 3.1415926.
    EXPECT_NEAR(r.yaw, 3.1415926 + std::acos(-1.0) / 2, 1e-12);
    EXPECT_EQ(r.x, -1.35);
    EXPECT_EQ(r.y, 0.4);
    EXPECT_EQ(r.speed_x, -0.25);
    EXPECT_EQ(r.speed_z, 1.5);
}

TEST(OdometryReading, TheIdentityOrientationFacesEast) {
    // A default message has the identity quaternion with yaw 0, so the reading's yaw is the
    // constant alone.
    EXPECT_EQ(telemetry::odometry_reading(nav_msgs::msg::Odometry{}).yaw, 3.1415926);
}

}  // namespace
