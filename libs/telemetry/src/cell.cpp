/*
 * Maps a world-frame position to a cell number on each axis. It rejects positions that are not
 * finite, and positions whose cell count would not fit an int, so cell_of either returns a whole
 * cell or throws.
 */
#include "telemetry/cell.h"

#include <cmath>
#include <stdexcept>
#include <string>

#include "common/number_text.h"

namespace telemetry {

int cell_index(double position) {
    if (!std::isfinite(position))
        throw std::domain_error("robot position is not a finite number (" +
                                common::shortest_text(position) + ")");
    const double cells = (position + maze_geometry::maze_half) / maze_geometry::cell_size;
    // The open bounds are the int range widened by one, because truncation toward zero maps any
    // value strictly between them into int.
    if (!(cells > -2147483649.0 && cells < 2147483648.0))
        throw std::out_of_range("robot position " + common::shortest_text(position) +
                                " m lies too far outside the maze for a cell number");
    return static_cast<int>(cells);  // truncates toward zero
}

Cell cell_of(double position_x, double position_y) {
    const int x = cell_index(position_x);
    const int y = cell_index(position_y);
    return {x, y};
}

}  // namespace telemetry
