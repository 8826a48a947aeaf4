// Planning on the walls seen so far, and reading walls from a laser scan.

#include "maze_map.h"
#include "scan_walls.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace contestant;

TEST(MazeMap, FloodFillGoesThroughUnknownSidesAroundKnownWalls) {
    MazeMap map;
    const auto goals = goal_cells();
    const auto dist = map.distances(goals);
    EXPECT_EQ(dist[0 * 16 + 0], 14);  // (0, 0): 7 + 7 steps on an open maze
    // Straight on is taken among equal ways; a wall is never passed.
    EXPECT_EQ(map.next_direction({0, 0}, north, goals), north);
    EXPECT_EQ(map.next_direction({0, 0}, east, goals), east);
    map.set_side({0, 0}, east, Side::wall);
    EXPECT_EQ(map.next_direction({0, 0}, east, goals), north);
    EXPECT_EQ(map.side({1, 0}, west), Side::wall);  // seen from the neighbour too
    // Walled in on three sides and the border: back out the only way.
    map.set_side({0, 0}, north, Side::wall);
    EXPECT_EQ(map.next_direction({0, 0}, north, goals), -1);
    map.set_side({0, 0}, north, Side::open);
    map.set_side({0, 1}, east, Side::wall);
    map.set_side({0, 1}, north, Side::wall);
    EXPECT_EQ(map.next_direction({0, 1}, north, goals), -1) << "dead end, no way out but back";
    EXPECT_EQ(map.next_direction({0, 1}, south, {{0, 0}}), south);
    // Known only: the way must have been seen open all along.
    MazeMap seen;
    EXPECT_EQ(seen.next_direction({0, 0}, north, goals, true), -1);
    for (int y = 0; y < 7; ++y) seen.set_side({0, y}, north, Side::open);
    for (int x = 0; x < 7; ++x) seen.set_side({x, 7}, east, Side::open);
    EXPECT_EQ(seen.next_direction({0, 0}, east, goals, true), north);
    EXPECT_EQ(seen.distances(goals, true)[0], 14);
    EXPECT_EQ(seen.next_direction({3, 0}, north, goals, true), -1);
    EXPECT_EQ(seen.next_direction({3, 0}, north, goals, false), north);
    // The border stays closed whatever is recorded.
    map.set_side({15, 15}, north, Side::open);
    EXPECT_EQ(map.side({15, 15}, north), Side::wall);
    EXPECT_EQ(map.next_direction({8, 8}, north, goals), -1) << "already there";
}

namespace {

// A scan of the robot's laser (360 rays, 0.5 degree apart from -90 degrees) in a cell whose
// walls on the given sides stand 0.084 m from the centre at their faces.
ScanRays scan_in_cell(const Pose2& pose, const Cell& cell, const std::array<bool, 4>& walls) {
    ScanRays scan;
    scan.angle_min = -M_PI / 2;
    scan.angle_increment = M_PI / 360;
    scan.range_max = 3.0;
    const double cx = centre_x(cell), cy = centre_y(cell), face = 0.084;
    for (int i = 0; i < 360; ++i) {
        const double a = pose.yaw + scan.angle_min + scan.angle_increment * i;
        const double dx = std::cos(a), dy = std::sin(a);
        double best = std::numeric_limits<double>::infinity();
        for (int dir = 0; dir < 4; ++dir) {
            if (!walls[dir]) continue;
            const bool horizontal = dir == north || dir == south;
            const double line =
                horizontal ? cy + (dir == north ? face : -face) : cx + (dir == east ? face : -face);
            const double d = horizontal ? dy : dx;
            if (std::abs(d) < 1e-9) continue;
            const double t = (line - (horizontal ? pose.y : pose.x)) / d;
            const double along = horizontal ? pose.x + t * dx - cx : pose.y + t * dy - cy;
            if (t > 0 && std::abs(along) <= 0.096) best = std::min(best, t);
        }
        scan.ranges.push_back(std::isfinite(best) ? static_cast<float>(best) : INFINITY);
    }
    return scan;
}

}  // namespace

TEST(ScanWalls, WallsAndOpeningsAheadAndAtTheSidesTheBackUnseen) {
    const Cell cell{3, 5};
    struct Case {
        double dx, dy, yaw;
        std::array<bool, 4> walls;
        std::array<Side, 4> expected;
    };
    const Side W = Side::wall, O = Side::open, U = Side::unknown;
    const Case cases[] = {
        // Facing north at the centre: west wall and north wall; the south is behind.
        {0, 0, M_PI / 2, {true, false, false, true}, {W, O, U, W}},
        // Facing east, 2 cm off the centre and turned 0.1 rad: the readings do not change.
        {0.02, -0.015, 0.1, {false, true, true, false}, {O, W, W, U}},
        // Facing west 1 cm short of the centre, nothing around but the wall behind.
        {0.01, 0, M_PI, {false, true, false, false}, {O, U, O, O}},
    };
    for (const Case& k : cases) {
        const Pose2 pose{centre_x(cell) + k.dx, centre_y(cell) + k.dy, k.yaw};
        const auto sides = walls_from_scan(cell, pose, scan_in_cell(pose, cell, k.walls));
        for (int dir = 0; dir < 4; ++dir) {
            EXPECT_EQ(sides[dir], k.expected[dir]) << "yaw " << k.yaw << " side " << dir;
        }
    }
}
