#pragma once

// Maze files and maze pictures for the station (library `display`).

#include <opencv2/core.hpp>

#include <string>
#include <utility>
#include <vector>

#include "maze/maze_grid.h"

namespace display {

// A scoring point in cell coordinates: x the column from the west, y the row from the south.
using ScoringPoint = maze::Cell;

class Display {
public:
    // Stores the maze file path; opens and checks nothing.
    explicit Display(std::string file);

    // Reads the maze file anew into a maze grid. Throws std::runtime_error when the file
    // cannot be opened (missing, unreadable, a folder) or is not UTF-8 text, and
    // std::out_of_range when it holds a 17th row or a 17th cell; messages name file and line.
    maze::MazeGrid wallinfo() const;

    // Paints the wall bars of the cell in grid row x, column y onto img (970 x 970, BGR) and
    // returns the same picture. Throws std::out_of_range for an entry shorter than four
    // characters (after painting the sides tested before), a cell the grid lacks, or a cell
    // outside the picture.
    static cv::Mat block(cv::Mat img, const maze::MazeGrid& array, int x = 0, int y = 0);

    // Draws the grid on a new picture (member img) and shows it in the picture window "maze"
    // at (10, 10); returns at once with the picture.
    cv::Mat draw_maze(const maze::MazeGrid& array);

    // As draw_maze, then one green square per scoring point, shown in the window "scorers".
    // A point outside 0..15 throws std::out_of_range; the picture is then not shown.
    cv::Mat draw_maze_scores(const maze::MazeGrid& array, const std::vector<ScoringPoint>& scores);

    std::string filename;  // the maze file path as given
    cv::Mat img;           // picture of the latest draw_maze / draw_maze_scores
};

}  // namespace display
