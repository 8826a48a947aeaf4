#include <gtest/gtest.h>

#include <limits>
#include <stdexcept>

#include "telemetry/walls.h"

using telemetry::robot_wall_string;

namespace {

const double inf = std::numeric_limits<double>::infinity();
const double nan = std::numeric_limits<double>::quiet_NaN();

TEST(RobotWalls, BeamOpenBeyondTheThreshold) {
    EXPECT_TRUE(telemetry::beam_open(0.1500001));
    EXPECT_TRUE(telemetry::beam_open(inf));
    EXPECT_FALSE(telemetry::beam_open(0.15));
    EXPECT_FALSE(telemetry::beam_open(0.0));
    EXPECT_FALSE(telemetry::beam_open(nan));
}

TEST(RobotWalls, FrontRightLeftPlacedByHeading) {
    // facing north between walls on the left and the right, the way ahead open
    EXPECT_EQ(robot_wall_string(0, 1.0, 0.1, 0.1), "10101");
    // one beam open at a time shows where each one lands (west, south, east, north); the
    // back is always open
    const struct {
        int dir;
        const char* front_only;
        const char* right_only;
        const char* left_only;
    } cases[] = {
        {0, "10101", "10110", "11100"},
        {1, "11010", "11100", "11001"},
        {2, "10101", "11001", "10011"},
        {3, "11010", "10011", "10110"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(robot_wall_string(c.dir, inf, 0.0, 0.0), c.front_only) << c.dir;
        EXPECT_EQ(robot_wall_string(c.dir, 0.15, 0.2, nan), c.right_only) << c.dir;
        EXPECT_EQ(robot_wall_string(c.dir, nan, 0.1, 0.3), c.left_only) << c.dir;
    }
}

TEST(RobotWalls, RefusesAnUnknownHeading) {
    EXPECT_THROW(robot_wall_string(4, 1, 1, 1), std::invalid_argument);
    EXPECT_THROW(robot_wall_string(-1, 1, 1, 1), std::invalid_argument);
}

}  // namespace
