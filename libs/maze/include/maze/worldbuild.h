#pragma once

// Stand-alone world-building module (library `worldbuild`): its own maze reader, maze
// pictures and world generator. It differs from `display` and `generate` in three ways: the
// drawings end with a key wait of up to 100 ms, scoring points are texts such as "(3,4)",
// and Generate without a file parses the module value `template_text`.

#include <opencv2/core.hpp>
#include <pugixml.hpp>

#include <optional>
#include <ostream>
#include <string>
#include <unordered_set>
#include <vector>

#include "maze/element.h"
#include "maze/maze_grid.h"

namespace worldbuild {

// The world template text; holds the built-in template when the library is loaded.
extern std::string template_text;

class Display {
public:
    explicit Display(std::string file);

    maze::MazeGrid wallinfo() const;
    static cv::Mat block(cv::Mat img, const maze::MazeGrid& array, int x = 0, int y = 0);

    // Shown in "maze" / "scorers" at (10, 10), then a key wait of up to 100 ms.
    cv::Mat draw_maze(const maze::MazeGrid& array);

    // Each scoring point is a text "x,y" in cell coordinates: "(" and then ")" are stripped
    // from both ends, fields are split at ",", and the first two read as whole numbers
    // (blanks around them allowed). A text that does not read throws std::invalid_argument.
    cv::Mat draw_maze_scores(const maze::MazeGrid& array, const std::vector<std::string>& scores);

    std::string filename;
    cv::Mat img;
};

class Generate {
public:
    // Without a file: parses the value of template_text at the time of the call.
    explicit Generate(const std::optional<std::string>& file = std::nullopt);
    Generate(const Generate&) = delete;
    Generate& operator=(const Generate&) = delete;

    static maze::Element visual_red(int x, int y, int flag);
    static maze::Element visual_white(int x, int y, int flag);
    static maze::Element collision_all(int x, int y, int flag);
    void generate_single(int x, int y, const std::string& wall);
    void generate_all(const maze::MazeGrid& walls);
    std::string text() const;
    void save(const std::string& file) const;

    pugi::xml_document soup;

private:
    pugi::xml_node mark_;
    std::unordered_set<const void*> generated_;
};

// The self-test entry: reads `maze_file`, draws it in "maze" (with the key wait), writes
// its world to `world_file` and then writes "success" and a line end to `out`. Stops with
// the first failure, as an exception.
void self_test(const std::string& maze_file, const std::string& world_file, std::ostream& out);

}  // namespace worldbuild
