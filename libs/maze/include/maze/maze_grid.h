#pragma once

// The maze grid: 16 by 16 wall codes, indexed [row from the north][column from the west].
// A wall code is four characters for the west, south, east and north sides, "0" a wall and
// "1" an opening. An entry holds at most five characters (UTF-8 text, counted by character);
// a new grid has five blanks in every entry.

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace maze {

using MazeGrid = std::vector<std::vector<std::string>>;

// A cell (x, y): x the column from the west, y the row from the south.
using Cell = std::pair<int, int>;

constexpr int kMazeSize = 16;
constexpr std::size_t kEntryLimit = 5;
inline const std::string kBlankEntry = "     ";

}  // namespace maze
