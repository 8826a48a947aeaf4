#pragma once

// Drawing of the verifier's pictures on plain OpenCV matrices (no window).

#include <opencv2/core.hpp>

#include <string>
#include <utility>
#include <vector>

#include "maze_grid.h"

namespace verifier {

constexpr int kPictureSize = 970;

// Ordered pictures by key: "Original", "Central", "Right", "Left".
using PictureDict = std::vector<std::pair<std::string, cv::Mat>>;

cv::Mat blank_picture();

// Paints the red wall bars of the cell in grid row x, column y; returns `img`. Throws
// std::out_of_range for an entry of fewer than four characters (after painting the sides
// tested before the missing one) and for a cell outside the grid.
cv::Mat& paint_cell_walls(cv::Mat& img, const MazeGrid& array, int x = 0, int y = 0);

// Best-path colour (B, G, R) of a strategy index; false for another index.
bool strategy_colour(int index, cv::Scalar& colour);

// The trail bar that joins cell (x, y) with the cell behind it along `heading`. Nothing in
// the start cell heading north; a bar that would start before the picture is left out,
// one that would run past its end is cut there.
void draw_trail_bar(cv::Mat& img, int x, int y, int heading, const cv::Scalar& colour);

// Writes every cell's step number in magenta.
void draw_step_numbers(cv::Mat& img, const StepMap& steps);

// The four pictures in insertion order as a 2 by 2 mosaic of 485-pixel quadrants.
cv::Mat make_mosaic(const PictureDict& pictures);

}  // namespace verifier
