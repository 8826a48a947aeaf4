#pragma once

// Shared shapes of the verifier's maze data.

#include <array>
#include <string>
#include <utility>

namespace verifier {

constexpr int kMazeSize = 16;

// Maze grid: [row from the north][column from the west]; each entry at most five
// characters (UTF-8 text), west, south, east, north; "0" wall, "1" opening.
using MazeGrid = std::array<std::array<std::string, kMazeSize>, kMazeSize>;

// Knowledge map [x][y] in cell coordinates: visited flag, then west, south, east, north.
using KnowledgeMap = std::array<std::array<std::string, kMazeSize>, kMazeSize>;

// Step map [x][y] in cell coordinates; 255 where the build did not reach.
using StepMap = std::array<std::array<int, kMazeSize>, kMazeSize>;

// A cell (x, y): x the column from the west, y the row from the south.
using Cell = std::pair<int, int>;

constexpr int kUnreached = 255;

inline bool inside_maze(int x, int y) { return x >= 0 && x < kMazeSize && y >= 0 && y < kMazeSize; }

// Grid with five blanks in every entry.
MazeGrid blank_grid();

}  // namespace verifier
