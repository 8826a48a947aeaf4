#include "verifier_pictures.h"

#include <opencv2/imgproc.hpp>

#include <stdexcept>

#include "utf8_text.h"

namespace verifier {
namespace {

const cv::Scalar kRed(0, 0, 255);
const cv::Scalar kMagenta(255, 0, 255);
constexpr int kCell = 60;

void fill(cv::Mat& img, int top, int left, int bottom, int right, const cv::Scalar& colour) {
    img(cv::Rect(left, top, right - left + 1, bottom - top + 1)).setTo(colour);
}

}  // namespace

cv::Mat blank_picture() { return cv::Mat::zeros(kPictureSize, kPictureSize, CV_8UC3); }

cv::Mat& paint_cell_walls(cv::Mat& img, const MazeGrid& array, int x, int y) {
    const std::string& entry = array.at(std::size_t(x)).at(std::size_t(y));
    const int length = int(char_count(entry));
    const int top = kCell * x, left = kCell * y;
    // North, east, south, west: the last four characters, from the end.
    for (int side = 0; side < 4; ++side) {
        const int at = length - 1 - side;
        if (at < 0) {
            throw std::out_of_range("the wall code \"" + entry + "\" of the cell in row " +
                                    std::to_string(x) + ", column " + std::to_string(y) +
                                    " has fewer than four characters (line " +
                                    std::to_string(x + 1) + " of the maze file is too short)");
        }
        if (char_at(entry, std::size_t(at)) != "0") continue;
        switch (side) {
            case 0:
                fill(img, top, left, top + 9, left + 69, kRed);
                break;
            case 1:
                fill(img, top, left + 60, top + 69, left + 69, kRed);
                break;
            case 2:
                fill(img, top + 60, left, top + 69, left + 69, kRed);
                break;
            default:
                fill(img, top, left, top + 69, left + 9, kRed);
                break;
        }
    }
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
        small.copyTo(mosaic(cv::Rect(int(i % 2) * kHalf, int(i / 2) * kHalf, kHalf, kHalf)));
    }
    return mosaic;
}

}  // namespace verifier
