/*
 * Draws the station's maze pictures by handing the grid to the shared show_maze helper, which
 * fills the member img and shows it in a named window.
 */
#include "maze/display.h"

#include "maze_painter.h"
#include "maze_window.h"

namespace display {

cv::Mat Display::draw_maze(const maze::MazeGrid& array) {
    maze::show_maze(img, "maze", array);
    return img;
}

cv::Mat Display::draw_maze_scores(const maze::MazeGrid& array,
                                  const std::vector<ScoringPoint>& scores) {
    // Scoring points are painted through the callback before the picture is shown, so an
    // out-of-range point throws and nothing appears in "scorers".
    maze::show_maze(img, "scorers", array, [&](cv::Mat& canvas) {
        for (const ScoringPoint& p : scores) maze::paint_scoring_point(canvas, p.first, p.second);
    });
    return img;
}

}  // namespace display
