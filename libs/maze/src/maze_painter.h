#pragma once

// Maze pictures: 970 x 970 pixels, BGR, black background; the cell in grid row r, column c
// spans rows 60r + 5 .. 60r + 65 and columns 60c + 5 .. 60c + 65; a wall is a red bar 10
// pixels across and 70 along; a scoring point a green 30 x 30 square.

#include <opencv2/core.hpp>

#include <string>

#include "maze/maze_grid.h"

namespace maze {

constexpr int kPictureSize = 970;
constexpr int kCellPixels = 60;

cv::Mat new_picture();

// Paints the wall bars of grid cell (x = row, y = column) onto img, testing the entry's
// characters from the end: north, east, south, west. Throws std::out_of_range for a cell
// outside the picture or the grid and for an entry too short for the next test (the bars
// tested before stay painted); std::invalid_argument for a picture of the wrong size or type.
void paint_block(cv::Mat& img, const MazeGrid& grid, int x, int y);

// The same for the wall code `entry` of that cell.
void paint_wall_code(cv::Mat& img, const std::string& entry, int x, int y);

// Every cell of the grid, rows from the north, columns from the west.
void paint_grid(cv::Mat& img, const MazeGrid& grid);

// The green square of the scoring point (x, y) in cell coordinates (x the column, y the row
// from the south). Throws std::out_of_range outside 0..15.
void paint_scoring_point(cv::Mat& img, long long x, long long y);

}  // namespace maze
