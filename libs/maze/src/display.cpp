#include "maze/display.h"

#include <utility>

#include "maze/maze_file.h"
#include "maze_painter.h"
#include "maze_window.h"

namespace display {

Display::Display(std::string file) : filename(std::move(file)) {}

maze::MazeGrid Display::wallinfo() const { return maze::read_maze_file(filename); }

cv::Mat Display::block(cv::Mat img, const maze::MazeGrid& array, int x, int y) {
    maze::paint_block(img, array, x, y);
    return img;
}

cv::Mat Display::draw_maze(const maze::MazeGrid& array) {
    maze::show_maze(img, "maze", array);
    return img;
}

cv::Mat Display::draw_maze_scores(const maze::MazeGrid& array,
                                  const std::vector<ScoringPoint>& scores) {
    maze::show_maze(img, "scorers", array, [&](cv::Mat& canvas) {
        for (const ScoringPoint& p : scores) maze::paint_scoring_point(canvas, p.first, p.second);
    });
    return img;
}

}  // namespace display
