#pragma once

#include <string>

#include "maze/maze_grid.h"

namespace maze {

// Reads a maze file into a maze grid (see maze_reader.cpp for the format).
MazeGrid read_maze_file(const std::string& path);

// The same from the file's bytes; `path` only names the file in messages.
MazeGrid read_maze_bytes(const std::string& bytes, const std::string& path);

}  // namespace maze
