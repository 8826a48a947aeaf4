#pragma once

// The maze in the simulator's world frame (x east, y north, metres): 16 by 16 cells of
// 0.18 m, spanning -1.44 m to 1.44 m on both axes, with walls 12 mm thick centred on the cell
// edges. The cell tracking, the world files' walls, the start pose and the sample contestant all
// take it from here.

namespace maze_geometry {

inline constexpr int cells_per_side = 16;
inline constexpr double cell_size = 0.18;
inline constexpr double half_cell = 0.09;
inline constexpr double maze_half = 1.44;  // the maze spans -maze_half to maze_half
inline constexpr double maze_width = cells_per_side * cell_size;
inline constexpr double wall_thickness = 0.012;
// A wall spans its cell edge and half a wall's thickness past either end, so that walls meet
// at the posts.
inline constexpr double wall_length = cell_size + wall_thickness;
// The centre of column 0 on the x axis and of row 0 (the south row) on the y axis: the
// start cell's centre on both.
inline constexpr double start_centre = -1.35;

// The centre of column `c` on the x axis (of row `c` from the south on the y axis).
constexpr double centre(int c) { return start_centre + cell_size * c; }

namespace detail {
constexpr bool near(double a, double b) { return a - b < 1e-12 && b - a < 1e-12; }
}  // namespace detail
static_assert(detail::near(half_cell * 2, cell_size));
static_assert(detail::near(2 * maze_half, maze_width));
static_assert(detail::near(start_centre, half_cell - maze_half));

}  // namespace maze_geometry
