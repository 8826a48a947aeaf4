#pragma once

// The maze file reader. Memory stays bounded by the maze's size whatever the file holds:
// a line is checked as it is read, and nothing that is refused or ignored is kept.

#include <string>
#include <string_view>

#include "maze/maze_grid.h"

namespace maze {

// How the three characters of a cell become the first three characters of its wall code.
enum class WallCharset {
    // The maze file's own: "|" and "_" walls ("0"), a blank an opening ("1").
    Spaces,
    // By place in the cell: west and east "|" wall, "_" opening; south "|" opening, "_" wall.
    // Every line then holds 0, 33 or 34 characters.
    Pillars,
};

// Reads a maze file into a maze grid. Throws common::FileError (a std::runtime_error) when the
// file cannot be opened or read or is not a regular file, std::runtime_error when it is not
// UTF-8 text, and std::out_of_range for a line that breaks the format's limits; the text
// names the file and, where it applies, the line.
MazeGrid read_maze_file(const std::string& path, WallCharset charset = WallCharset::Spaces);

// The same from the file's bytes; `path` only names the file in messages.
MazeGrid read_maze_bytes(std::string_view bytes, const std::string& path,
                         WallCharset charset = WallCharset::Spaces);

}  // namespace maze
