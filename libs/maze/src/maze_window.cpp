/*
 * Makes a fresh maze picture, paints the grid and then anything `then` adds, and shows the result
 * in a window placed at (10, 10).
 */
#include "maze_window.h"

#include "maze_painter.h"
#include "picture/picture.h"

namespace maze {

void show_maze(cv::Mat& img, const std::string& window, const MazeGrid& grid,
               const std::function<void(cv::Mat&)>& then) {
    img = new_picture();
    picture::namedWindow(window);
    picture::moveWindow(window, 10, 10);
    paint_grid(img, grid);
    if (then) then(img);
    picture::imshow(window, img);
}

}  // namespace maze
