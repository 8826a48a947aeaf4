#pragma once

// A maze picture shown in a picture window at (10, 10).

#include <opencv2/core.hpp>

#include <functional>
#include <string>

#include "maze/maze_grid.h"

namespace maze {

// Puts a new maze picture of `grid` in `img` and shows it in the window `window`, made (or
// taken) and moved first; `then` paints more before it is shown. A failure while painting
// leaves the window as it was and the partly painted picture in `img`.
void show_maze(cv::Mat& img, const std::string& window, const MazeGrid& grid,
               const std::function<void(cv::Mat&)>& then = {});

}  // namespace maze
