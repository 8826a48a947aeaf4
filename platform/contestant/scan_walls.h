#pragma once

// The walls around a cell, read from one laser scan taken at a known pose.

#include "maze_cells.h"
#include "maze_map.h"

#include <array>
#include <vector>

namespace contestant {

struct Pose2 {
    double x = 0, y = 0, yaw = 0;
};

struct ScanRays {
    double angle_min = 0, angle_increment = 0, range_max = 0;
    std::vector<float> ranges;
};

// For each side of `cell` (north, east, south, west): wall, open, or unknown where the scan
// does not see the middle of that side well enough (behind the robot, say). A ray that
// crosses the side's middle part votes for a wall when it ends at the wall's face, for an
// opening when it runs well past it.
std::array<Side, 4> walls_from_scan(const Cell& cell, const Pose2& pose, const ScanRays& scan);

}  // namespace contestant
