#pragma once

#include "common/maze_geometry.h"

namespace telemetry {

// A maze cell: x the column from the west, y the row from the south.
struct Cell {
    int x = 0;
    int y = 0;

    bool operator==(const Cell& other) const { return x == other.x && y == other.y; }
    bool operator!=(const Cell& other) const { return !(*this == other); }
};

inline constexpr Cell start_cell{0, 0};
inline constexpr Cell start_line_cell{0, 1};

// The cell number of one world coordinate: (p + maze_half) / cell_size truncated toward
// zero, not clamped (-1.5 gives 0, -1.62 gives -1, 1.44 gives 16). Throws std::domain_error
// for a position that is not a finite number and std::out_of_range when the number would not
// fit an int.
int cell_index(double position);

// The cell of a world position (x first, then y), with the errors of cell_index.
Cell cell_of(double position_x, double position_y);

}  // namespace telemetry
