#include "maze/display.h"

#include <utility>

#include "maze_painter.h"
#include "maze/maze_file.h"
#include "picture/picture.h"

namespace display {

namespace {

// Makes (or takes) the window and moves it to the top-left corner of the screen.
void prepare_window(const std::string& name) {
    picture::namedWindow(name);
    picture::moveWindow(name, 10, 10);
}

}  // namespace

Display::Display(std::string file) : filename(std::move(file)) {}

maze::MazeGrid Display::wallinfo() const { return maze::read_maze_file(filename); }

cv::Mat Display::block(cv::Mat img, const maze::MazeGrid& array, int x, int y) {
    maze::paint_block(img, array, x, y);
    return img;
}

cv::Mat Display::draw_maze(const maze::MazeGrid& array) {
    img = maze::new_picture();
    prepare_window("maze");
    maze::paint_grid(img, array);
    picture::imshow("maze", img);
    return img;
}

cv::Mat Display::draw_maze_scores(const maze::MazeGrid& array,
                                  const std::vector<ScoringPoint>& scores) {
    img = maze::new_picture();
    prepare_window("scorers");
    maze::paint_grid(img, array);
    for (const ScoringPoint& p : scores) maze::paint_scoring_point(img, p.first, p.second);
    picture::imshow("scorers", img);
    return img;
}

}  // namespace display
