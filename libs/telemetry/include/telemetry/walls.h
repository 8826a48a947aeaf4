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

// The wall indicator's style sheet: the top, right, bottom and left border pieces
// ("border-top:20px solid white;" when open, "... red;" when not), each followed by a line
// feed, chosen by the last four characters of `walls` (north, east, south, west; only "1"
// is open). Throws std::invalid_argument when `walls` has fewer than four characters.
std::string wall_indicator_style(const std::string& walls);

}  // namespace telemetry
