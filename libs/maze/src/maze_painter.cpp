/*
 * Paints the maze pictures: a blank 8-bit BGR canvas, red wall bars for each cell taken from its
 * wall code, and green squares for scoring points. paint_grid walks every row and column the grid
 * holds through paint_block, which checks that the entry exists, and paint_wall_code, which checks
 * the picture's size and the cell's range before painting. A short wall code throws only after the
 * sides already tested are painted, so the picture can be left partly painted.
 */
#include "maze_painter.h"

#include <stdexcept>
#include <string>

#include "common/utf8.h"
#include "zeroed_mat.h"

namespace maze {

namespace {

const cv::Scalar kRed(0, 0, 255);
const cv::Scalar kGreen(0, 255, 0);

std::string cell_name(long long x, long long y) {
    return "row " + std::to_string(x) + ", column " + std::to_string(y);
}

// Each painter calls this first, so a wrongly sized or typed picture throws before any pixel
// changes.
void check_picture(const cv::Mat& img) {
    if (img.rows != kPictureSize || img.cols != kPictureSize || img.type() != CV_8UC3)
        throw std::invalid_argument("maze picture must be 970 x 970 pixels of 8-bit BGR, not " +
                                    std::to_string(img.cols) + " x " + std::to_string(img.rows));
}

}  // namespace

cv::Mat new_picture() { return zeroed_mat(kPictureSize, kPictureSize, CV_8UC3); }

void paint_wall_code(cv::Mat& img, const std::string& raw, int x, int y) {
    check_picture(img);
    if (x < 0 || x >= kMazeSize || y < 0 || y >= kMazeSize)
        throw std::out_of_range("maze cell " + cell_name(x, y) +
                                " lies outside the 16 x 16 maze picture");
    // Decoding to code points counts the entry by character, not by byte, matching the grid's
    // UTF-8 entries.
    const std::u32string entry = common::utf8::decode_lenient(raw);

    // The grid row x moves down the picture and the column y moves right.
    const int top = kCellPixels * x, left = kCellPixels * y;
    // Sides in test order, counted from the end of the entry.
    const cv::Rect bars[] = {
        cv::Rect(left, top, 70, 10),       // north
        cv::Rect(left + 60, top, 10, 70),  // east
        cv::Rect(left, top + 60, 70, 10),  // south
        cv::Rect(left, top, 10, 70),       // west
    };
    static const char* const sides[] = {"north", "east", "south", "west"};
    // Sides are read from the end of the entry: for "1001", north is '1', east '0' (painted),
    // south '0' (painted) and west '1'. In a five-character entry the first character is never
    // read.
    for (std::size_t k = 0; k < 4; ++k) {
        // For "10", north is painted first and the throw comes at east, k equal to 2, so painting
        // is not all-or-nothing.
        if (entry.size() <= k)
            throw std::out_of_range("maze grid entry \"" + raw + "\" at " + cell_name(x, y) +
                                    " has no " + sides[k] +
                                    " character: a wall code needs four characters (check line " +
                                    std::to_string(x + 1) + " of the maze file)");
        // Only '0' paints a bar; any other character leaves that side unpainted.
        if (entry[entry.size() - 1 - k] == U'0') img(bars[k]).setTo(kRed);
    }
}

void paint_block(cv::Mat& img, const MazeGrid& grid, int x, int y) {
    // The size_t cast turns a negative index into a huge one, so the same test also rejects
    // negative x or y.
    if (static_cast<std::size_t>(x) >= grid.size() ||
        static_cast<std::size_t>(y) >= grid[static_cast<std::size_t>(x)].size())
        throw std::out_of_range("maze grid has no entry at " + cell_name(x, y));
    paint_wall_code(img, grid[static_cast<std::size_t>(x)][static_cast<std::size_t>(y)], x, y);
}

void paint_grid(cv::Mat& img, const MazeGrid& grid) {
    for (std::size_t r = 0; r < grid.size(); ++r)
        for (std::size_t c = 0; c < grid[r].size(); ++c)
            paint_block(img, grid, static_cast<int>(r), static_cast<int>(c));
}

void paint_scoring_point(cv::Mat& img, long long x, long long y) {
    check_picture(img);
    // Checked while still long long, so the int casts below cannot overflow.
    if (x < 0 || x >= kMazeSize || y < 0 || y >= kMazeSize)
        throw std::out_of_range("scoring point (" + std::to_string(x) + ", " + std::to_string(y) +
                                ") lies outside the maze: cell coordinates run from 0 to 15");
    // The y axis is flipped because y counts rows from the south: y 0 lands in the picture's
    // bottom cell row, y 15 in the top.
    const int row = kCellPixels * (kMazeSize - 1 - static_cast<int>(y)) + 20;
    const int col = kCellPixels * static_cast<int>(x) + 20;
    img(cv::Rect(col, row, 30, 30)).setTo(kGreen);
}

}  // namespace maze
