#pragma once

// Stand-alone world-building module (library `worldbuild`): its own maze reader, maze
// pictures and world generator. It differs from `display` and `generate` in three ways: the
// drawings end with a key wait of up to 100 ms, scoring points are texts such as "(3,4)",
// and Generate without a file parses the module value `template_text`.

#include <opencv2/core.hpp>

#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "maze/maze_grid.h"
#include "maze/module_core.h"

namespace worldbuild {

// The world template text; holds the built-in template when the library is loaded.
extern std::string template_text;

class Display : public maze::DisplayCore {
public:
    explicit Display(std::string file) : DisplayCore(std::move(file)) {}

    // Shown in "maze" / "scorers" at (10, 10), then a key wait of up to 100 ms.
    cv::Mat draw_maze(const maze::MazeGrid& array);

    // Each scoring point is a text "x,y" in cell coordinates: "(" and then ")" are stripped
    // from both ends, fields are split at ",", and the first two read as whole numbers
    // (blanks around them allowed). A text that does not read throws std::invalid_argument.
    cv::Mat draw_maze_scores(const maze::MazeGrid& array, const std::vector<std::string>& scores);
};

class Generate : public maze::GenerateCore {
public:
    // Without a file: parses the value of template_text at the time of the call.
    explicit Generate(const std::optional<std::string>& file = std::nullopt);
};

// The self-test entry: reads `maze_file`, draws it in "maze" (with the key wait), writes
// its world to `world_file` and then writes "success" and a line end to `out`. Stops with
// the first failure, as an exception.
void self_test(const std::string& maze_file, const std::string& world_file, std::ostream& out);

}  // namespace worldbuild
