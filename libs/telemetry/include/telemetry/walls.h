#pragma once

#include <string>

namespace telemetry {

// A beam sees no wall when its range is greater than 0.15 m (exactly 0.15 and not a
// number are walls, infinity is open).
inline constexpr double wall_threshold = 0.15;
bool beam_open(double range);

// The robot wall string: "1", then the cell's west, south, east and north sides as the
// front, right and left beams see them for heading code `dir` ("1" open, "0" wall), the
// back always open. Throws std::invalid_argument for a heading code outside 0 to 3.
std::string robot_wall_string(int dir, double front, double right, double left);

}  // namespace telemetry
