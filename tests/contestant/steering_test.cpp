// Signs and limits of the control steps: which way the robot is steered and when it stops.

#include "steering.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace contestant;

TEST(Steering, CentringSteersAwayFromTheNearerWall) {
    const Thresholds t{0.085, 0.12, 0.075, 0.12, 0.085};
    const double open = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        std::array<double, 5> beams;  // left, left-front, front, right-front, right
        double error;
    };
    const Case cases[] = {
        {{0.085, 0.119, 0.2, 0.119, 0.085}, 0.0},     // centred between two walls
        {{0.095, 0.134, 0.2, 0.105, 0.075}, 0.035},   // 1 cm right of the middle: steer left
        {{0.075, 0.105, 0.2, 0.134, 0.095}, -0.035},  // 1 cm left: steer right
        {{0.095, 0.134, 0.2, open, open}, 0.01},      // left wall only, 1 cm away from it
        {{open, open, 0.2, open, 0.075}, 0.01},       // right wall only, 1 cm too close
        {{0.2, 0.2, 0.2, 0.2, 0.2}, 0.0},             // no walls: hold the heading
        {{nan, nan, nan, nan, nan}, 0.0},             // no readings count as no walls
        {{open, 0.1, 0.2, open, open}, -0.02},        // a post close ahead on the left
    };
    for (const Case& k : cases) {
        EXPECT_NEAR(centring_error(k.beams, t), k.error, 1e-9)
            << k.beams[0] << " " << k.beams[1] << " " << k.beams[3] << " " << k.beams[4];
    }
}

TEST(Steering, TurnsTheShorterWayAndEndsOnTheHeading) {
    struct Case {
        double yaw, target, max_rate, rate;
        bool done;
    };
    const Case cases[] = {
        {0.0, M_PI / 2, 0.5, 0.5, false},       // left, at the speed asked
        {0.0, -M_PI / 2, 0.5, -0.5, false},     // right
        {3.1, -3.1, 2.0, 0.25, false},          // across the +-pi seam: 0.083 rad to the left
        {1.57, 1.57 + 2 * M_PI, 1.0, 0, true},  // a full turn more is the same heading
        {0.0, 0.02, 2.0, 0.06, false},          // slowing down near the end
        {0.0, 0.005, 2.0, 0.05, false},         // but not below the least rate
        {0.0, 0.005, 0.01, 0.01, false},        // unless asked for less
        {0.0, 0.003, 2.0, 0, true},
    };
    for (const Case& k : cases) {
        const Command c = turn_step(k.yaw, k.target, k.max_rate);
        EXPECT_EQ(c.done, k.done) << k.yaw << " -> " << k.target;
        EXPECT_NEAR(c.turn_rate, k.rate, 0.01) << k.yaw << " -> " << k.target;
        EXPECT_EQ(c.speed, 0);
    }
}

TEST(Steering, ApproachSteersOntoTheLineAndStopsAtThePoint) {
    // Heading north towards (0, 0.18) from 2 cm east of the line: steer left (west).
    const Command c = approach_step({0.02, 0.0, M_PI / 2}, 0.0, 0.18, north, 0.3);
    EXPECT_FALSE(c.done);
    EXPECT_GT(c.turn_rate, 0);
    EXPECT_GT(c.speed, 0);
    EXPECT_LE(c.speed, 0.3);
    // Slower near the point, done within a centimetre of it (also when past it).
    EXPECT_LT(approach_step({0, 0.15, M_PI / 2}, 0, 0.18, north, 0.3).speed, c.speed);
    EXPECT_TRUE(approach_step({0, 0.175, M_PI / 2}, 0, 0.18, north, 0.3).done);
    EXPECT_TRUE(approach_step({0, 0.2, M_PI / 2}, 0, 0.18, north, 0.3).done);
    // Facing away from the line of travel: turn first, no speed.
    const Command back = approach_step({0, 0, -M_PI / 2}, 0, 0.18, north, 0.3);
    EXPECT_EQ(back.speed, 0);
}
