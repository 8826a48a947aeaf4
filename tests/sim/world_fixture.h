#pragma once

// Maze worlds for the tests, written in the station's world file form: the floor, the outer
// north and east walls, the west and south walls of a maze grid and the overhead camera.

#include <string>
#include <vector>

namespace simtest {

// 16 rows of 16 wall codes (west, south, east, north; "0" a wall), row 0 at the north.
using Grid = std::vector<std::vector<std::string>>;

// Only the maze's outer walls.
Grid open_grid();

// Puts a wall on side 'W', 'S', 'E' or 'N' of the cell at cell coordinates (x, y), in both
// cells that share it.
void add_wall(Grid& grid, int x, int y, char side);

std::string world_text(const Grid& grid);

// Writes text to a fresh file under the test's temporary folder; returns the path.
std::string write_temp(const std::string& name, const std::string& text);

// The robot model file of the project.
std::string robot_model_path();

}  // namespace simtest
