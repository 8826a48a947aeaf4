/*
 * Draws the verifier's pictures on OpenCV matrices in cells of kCell pixels. Grid y counts upward,
 * so a cell lands in screen row 15 - y. Wall bars come from the maze painter; trail bars and step
 * numbers are drawn here; make_mosaic shrinks finished pictures into quadrants of one blank
 * picture.
 */
#include "verifier_pictures.h"

#include <opencv2/imgproc.hpp>

#include <stdexcept>

#include "maze_painter.h"

namespace verifier {
namespace {

const cv::Scalar kMagenta(255, 0, 255);
constexpr int kCell = 60;

// The corners are inclusive: top 30 and bottom 39 give a rectangle 10 pixels high.
void fill(cv::Mat& img, int top, int left, int bottom, int right, const cv::Scalar& colour) {
    img(cv::Rect(left, top, right - left + 1, bottom - top + 1)).setTo(colour);
}

}  // namespace

cv::Mat blank_picture() { return maze::new_picture(); }

cv::Mat& paint_cell_walls(cv::Mat& img, const MazeGrid& array, int x, int y) {
    maze::paint_wall_code(img, array.at(std::size_t(x)).at(std::size_t(y)), x, y);
    return img;
}

bool strategy_colour(int index, cv::Scalar& colour) {
    static const cv::Scalar kColours[3] = {{0, 255, 0}, {0, 255, 255}, {255, 170, 0}};
    if (index < 0 || index > 2) return false;
    colour = kColours[index];
    return true;
}

void draw_trail_bar(cv::Mat& img, int x, int y, int heading, const cv::Scalar& colour) {
    if (x == 0 && y == 0 && heading == 0) return;
    const int r = 15 - y, c = x;
    // Each bar starts as the 10 by 10 square at offset 30 in its cell, and the heading stretches
    // one side into the neighbouring cell. For x 2, y 15, heading 0, the bar covers rows 30 to 99
    // and columns 150 to 159, reaching into the cell below.
    int top = kCell * r + 30, left = kCell * c + 30, bottom = top + 9, right = left + 9;
    switch (heading) {
        case 0:
            bottom = kCell * r + 99;
            break;
        case 1:
            left = kCell * c - 30;
            break;
        case 2:
            top = kCell * r - 30;
            break;
        case 3:
            right = kCell * c + 99;
            break;
        default:
            return;
    }
    // Heading 2 in screen row 0 gives a top of -30, so that bar is skipped.
    if (top < 0 || left < 0) return;
    fill(img, top, left, std::min(bottom, img.rows - 1), std::min(right, img.cols - 1), colour);
}

void draw_step_numbers(cv::Mat& img, const StepMap& steps) {
    for (int x = 0; x < kMazeSize; ++x) {
        for (int y = 0; y < kMazeSize; ++y) {
            cv::putText(img, std::to_string(steps[x][y]),
                        cv::Point(kCell * x + 5, kCell * (15 - y) + 30), cv::FONT_HERSHEY_COMPLEX,
                        0.8, kMagenta, 1);
        }
    }
}

cv::Mat make_mosaic(const PictureDict& pictures) {
    constexpr int kHalf = kPictureSize / 2;
    cv::Mat mosaic = blank_picture();
    for (std::size_t i = 0; i < pictures.size() && i < 4; ++i) {
        cv::Mat small;
        cv::resize(pictures[i].second, small, cv::Size(kHalf, kHalf));
        // Picture i goes to column i % 2 and row i / 2, so the fourth (i = 3) lands at (485, 485).
        small.copyTo(mosaic(cv::Rect(int(i % 2) * kHalf, int(i / 2) * kHalf, kHalf, kHalf)));
    }
    return mosaic;
}

}  // namespace verifier
