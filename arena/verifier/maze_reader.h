#pragma once

// The verifier's maze file reader, with its two wall-character sets.

#include <stdexcept>
#include <string>

#include "maze/maze_file.h"
#include "maze_grid.h"

namespace verifier {

// The wall-character sets, in the order of the verifier's set selector: "Pillar:' '" (Spaces)
// and "Pillar:'|'" (Pillars).
using maze::WallCharset;

// A maze file that could not be read; the text names the file and, where it applies, the line.
class MazeFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Reads the maze file at `path` (read-only) into a new grid.
MazeGrid read_maze_file(const std::string& path, WallCharset charset);

// Reads maze text already in memory; `source` names it in error messages.
MazeGrid read_maze_text(const std::string& text, WallCharset charset, const std::string& source);

}  // namespace verifier
