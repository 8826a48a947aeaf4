#pragma once

#include "motion.h"
#include "robot_model.h"

#include <vector>

namespace sim {

// Ranges of a laser on a robot at `base` (z is the base height): rays start at the
// laser's minimum range, as the simulated sensor's do; no hit within range gives +inf.
std::vector<float> laser_ranges(const LaserSpec& laser, const PlanarState& base, double base_z,
                                const ObstacleIndex& obstacles, const std::vector<Prism>& others);

}  // namespace sim
