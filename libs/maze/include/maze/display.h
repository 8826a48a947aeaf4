#pragma once

// Maze files and maze pictures for the station (library `display`).

#include <opencv2/core.hpp>

#include <string>
#include <utility>
#include <vector>

#include "maze/maze_grid.h"
#include "maze/module_core.h"

namespace display {

// A scoring point in cell coordinates: x the column from the west, y the row from the south.
using ScoringPoint = maze::Cell;

// The maze file and its pictures (wallinfo, block, filename, img: maze/module_core.h).
class Display : public maze::DisplayCore {
public:
    // Stores the maze file path; opens and checks nothing.
    explicit Display(std::string file) : DisplayCore(std::move(file)) {}

    // Draws the grid on a new picture (member img) and shows it in the picture window "maze"
    // at (10, 10); returns at once with the picture.
    cv::Mat draw_maze(const maze::MazeGrid& array);

    // As draw_maze, then one green square per scoring point, shown in the window "scorers".
    // A point outside 0..15 throws std::out_of_range; the picture is then not shown.
    cv::Mat draw_maze_scores(const maze::MazeGrid& array, const std::vector<ScoringPoint>& scores);
};

}  // namespace display
