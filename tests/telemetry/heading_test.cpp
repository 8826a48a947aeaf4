/*
 * Tests the path from an odometry quaternion to a heading code. quaternion_yaw extracts the yaw
 * about z from a quaternion of any length. shifted_yaw adds the station constant 3.1415926.
 * heading_code maps a shifted yaw into one of four windows and keeps the previous code for any yaw
 * between windows or not a number.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "telemetry/heading.h"

using telemetry::heading_code;
using telemetry::quaternion_yaw;
using telemetry::shifted_yaw;

namespace {

const double pi = std::acos(-1.0);

TEST(Yaw, FromTheQuaternionAfterNormalising) {
    // a rotation by angle a about z is (0, 0, sin(a/2), cos(a/2))
    const double angles[] = {0.0, 0.3, pi / 2, -pi / 2, 3.0, -3.0};
    for (double a : angles) {
        // Scaling all four components by 5 must give the same yaw, so the quaternion is normalised
        // first.
        EXPECT_NEAR(quaternion_yaw(0, 0, std::sin(a / 2), std::cos(a / 2)), a, 1e-12) << a;
        // the same rotation at another length
        EXPECT_NEAR(quaternion_yaw(0, 0, 5 * std::sin(a / 2), 5 * std::cos(a / 2)), a, 1e-12) << a;
    }
    // a tilted robot: yaw of rotation z(0.7) after x(0.2), from the Euler formula
    const double cz = std::cos(0.35), sz = std::sin(0.35), cx = std::cos(0.1), sx = std::sin(0.1);
    // A non-zero x component shows the yaw comes from the full formula, not only from z and w.
    EXPECT_NEAR(quaternion_yaw(sx * cz, sx * sz, cx * sz, cx * cz), 0.7, 1e-12);
    // A zero quaternion gives yaw 0 rather than a division by zero, while a NaN component gives
    // NaN.
    EXPECT_EQ(quaternion_yaw(0, 0, 0, 0), 0.0);
    EXPECT_TRUE(std::isnan(quaternion_yaw(0, 0, std::nan(""), 1)));
}

TEST(Yaw, ShiftedByTheStationConstant) {
    EXPECT_EQ(shifted_yaw(0.0), 3.1415926);  // east
    EXPECT_NEAR(shifted_yaw(pi / 2), 4.712, 1e-3);
    // The constant is slightly under pi, so shifting -pi lands a little below 0 and shifting pi a
    // little below 2 pi.
    EXPECT_LT(shifted_yaw(-pi), 0.0);  // just below 0
    EXPECT_LT(shifted_yaw(pi), 2 * pi);
}

TEST(HeadingCode, WindowsWithStrictBounds) {
    const struct {
        double yaw;
        int previous;
        int code;
    } cases[] = {
        {4.712, 1, 0},     {4.2101, 1, 0}, {5.2099, 1, 0}, {4.21, 1, 1}, {5.21, 2, 2},
        {3.1415926, 0, 1}, {2.6401, 0, 1}, {3.64, 0, 0},   {2.64, 3, 3}, {1.571, 0, 2},
        {1.0701, 0, 2},    {2.0699, 0, 2}, {1.07, 1, 1},   {2.07, 1, 1}, {0.0, 0, 3},
        {0.4999, 0, 3},    {5.7801, 0, 3}, {6.283, 0, 3},  {0.5, 0, 0},  {5.78, 2, 2},
        {1.0, 2, 2},       {-1e-7, 0, 3},
    };
    // The open windows are 4.21 to 5.21 for code 0, 2.64 to 3.64 for code 1, 1.07 to 2.07 for code
    // 2, and below 0.5 or above 5.78 for code 3. A yaw on a bound or between windows keeps the
    // previous code, so 4.21 after 1 stays 1 and 1.0 after 2 stays 2.
    for (const auto& c : cases)
        EXPECT_EQ(heading_code(c.yaw, c.previous), c.code) << c.yaw << " after " << c.previous;
}

TEST(HeadingCode, BothEndsOfTheYawRangeAreWest) {
    EXPECT_EQ(heading_code(shifted_yaw(-pi), 0), 3);
    EXPECT_EQ(heading_code(shifted_yaw(pi), 0), 3);
}

TEST(HeadingCode, NotANumberKeepsThePreviousCode) {
    EXPECT_EQ(heading_code(std::numeric_limits<double>::quiet_NaN(), 2), 2);
}

}  // namespace
