#pragma once

// Shared shapes of the verifier's maze data.

#include <array>
#include <string>

#include "maze/maze_grid.h"

namespace verifier {

using maze::kMazeSize;

// The maze grid as the maze file reader gives it (maze/maze_grid.h).
using maze::MazeGrid;

// Knowledge map [x][y] in cell coordinates: visited flag, then west, south, east, north.
using KnowledgeMap = std::array<std::array<std::string, kMazeSize>, kMazeSize>;

// Step map [x][y] in cell coordinates; 255 where the build did not reach.
using StepMap = std::array<std::array<int, kMazeSize>, kMazeSize>;

using maze::Cell;

constexpr int kUnreached = 255;

inline bool inside_maze(int x, int y) { return x >= 0 && x < kMazeSize && y >= 0 && y < kMazeSize; }

// Grid with five blanks in every entry.
MazeGrid blank_grid();

}  // namespace verifier
