// Maze pictures without windows: wall bars and scoring squares, probed pixel by pixel.

#include <gtest/gtest.h>

#include <opencv2/core.hpp>
#include <stdexcept>
#include <tuple>

#include "maze/display.h"
#include "maze_painter.h"
#include "test_files.h"
#include "zeroed_mat.h"

namespace {

using maze::MazeGrid;

// Colours are in OpenCV's blue-green-red order, so kRed has only its third channel set and kGreen
// only its second.
const cv::Vec3b kRed(0, 0, 255), kGreen(0, 255, 0), kBlack(0, 0, 0);

// Gives a 16 by 16 grid with the same entry in every cell; tests then overwrite single cells to
// isolate one case.
MazeGrid filled(const std::string& entry) {
    return MazeGrid(16, std::vector<std::string>(16, entry));
}

// Paints the grid onto a fresh picture from new_picture, so the result shows only what paint_grid
// drew.
cv::Mat painted(const MazeGrid& grid) {
    cv::Mat img = maze::new_picture();
    maze::paint_grid(img, grid);
    return img;
}

// Pixels of img inside rect that differ from colour.
int off_colour(const cv::Mat& img, const cv::Rect& rect, const cv::Vec3b& colour) {
    // Zero means every pixel of the rectangle, bounds included, has exactly that colour.
    int n = 0;
    for (int r = rect.y; r < rect.y + rect.height; ++r)
        for (int c = rect.x; c < rect.x + rect.width; ++c) n += img.at<cv::Vec3b>(r, c) != colour;
    return n;
}

// Pixels that differ between two pictures.
int differing(const cv::Mat& a, const cv::Mat& b) {
    // Counts differing channel values, one channel at a time, because countNonZero takes
    // single-channel input. A pixel that differs in three channels adds 3, so only a result of
    // zero has a plain meaning.
    cv::Mat diff;
    cv::absdiff(a, b, diff);
    cv::Mat grey;
    cv::extractChannel(diff, grey, 0);
    int n = cv::countNonZero(grey);
    for (int ch = 1; ch < 3; ++ch) {
        cv::extractChannel(diff, grey, ch);
        n += cv::countNonZero(grey);
    }
    return n;
}

// Rows and columns, both bounds included.
cv::Rect span(int row0, int row1, int col0, int col1) {
    // cv::Rect takes column, row, width, height. With both bounds included, span(60, 69, 0, 969)
    // is rows 60 to 69 across 970 columns.
    return cv::Rect(col0, row0, col1 - col0 + 1, row1 - row0 + 1);
}

// Fresh pictures come black from zeroed memory, each its own, and are drawn on, copied and
// let go like any other.
TEST(MazePicture, FreshPicturesAreBlackAndTheirOwn) {
    // Besides the 970 by 970 picture type, a one-pixel single-channel matrix and a float
    // two-channel matrix check zeroed_mat for other shapes and types.
    for (const auto& [rows, cols, type] :
         {std::tuple{970, 970, CV_8UC3}, std::tuple{1, 1, CV_8UC1}, std::tuple{3, 5, CV_32FC2}}) {
        cv::Mat a = maze::zeroed_mat(rows, cols, type);
        ASSERT_EQ(a.size(), cv::Size(cols, rows));
        EXPECT_EQ(a.type(), type);
        EXPECT_TRUE(a.isContinuous());
        // reshape(1) spreads the channels into columns so countNonZero, which needs one channel,
        // sees every value.
        EXPECT_EQ(cv::countNonZero(a.reshape(1)), 0);
        cv::Mat b = maze::zeroed_mat(rows, cols, type);
        EXPECT_NE(a.data, b.data);
        // Assigning a Mat shares its buffer while clone copies it. After setTo(7), the shared view
        // is all nonzero (970 * 970 * 3 = 2822700 values), and the copy and b stay zero.
        const cv::Mat shared = a;
        const cv::Mat copy = a.clone();
        a.setTo(cv::Scalar::all(7));
        EXPECT_EQ(cv::countNonZero(shared.reshape(1)), rows * cols * a.channels());
        EXPECT_EQ(cv::countNonZero(copy.reshape(1)), 0);
        EXPECT_EQ(cv::countNonZero(b.reshape(1)), 0);
    }
    EXPECT_EQ(cv::countNonZero(maze::new_picture().reshape(1)), 0);
}

// Bars are 10 px thick every 60 px. k runs 0 to 16, so the last bar covers 960 to 969 and ends at
// the 970 px edge, leaving 50 by 50 black cell interiors.
TEST(MazePicture, AllWallsGiveARedLattice) {
    const cv::Mat img = painted(filled("0000"));
    ASSERT_EQ(img.size(), cv::Size(970, 970));
    ASSERT_EQ(img.type(), CV_8UC3);
    cv::Mat expected = maze::new_picture();
    for (int k = 0; k <= 16; ++k) {
        expected(span(60 * k, 60 * k + 9, 0, 969)).setTo(cv::Scalar(0, 0, 255));
        expected(span(0, 969, 60 * k, 60 * k + 9)).setTo(cv::Scalar(0, 0, 255));
    }
    EXPECT_EQ(differing(img, expected), 0);
    // Rows 70 to 119 and columns 130 to 179 are the interior of the cell in row 1, column 2 (60 *
    // 1 + 10 to 60 * 1 + 59, and so on).
    EXPECT_EQ(off_colour(img, span(70, 119, 130, 179), kBlack), 0);  // a 50 x 50 cell inside
}

TEST(MazePicture, OpeningsAndBlanksPaintNothing) {
    // Open codes, five blanks, letters and other digits must all leave the picture completely
    // black.
    for (const char* entry : {"1111", "     ", "abcd", "2222"}) {
        SCOPED_TRACE(entry);
        EXPECT_EQ(cv::countNonZero(painted(filled(entry)).reshape(1)), 0);
    }
}

TEST(MazePicture, ContestMazeHasAClosedBorder) {
    // The grid is read through the real file reader, then each of the four 10 px border bands must
    // be entirely red.
    const MazeGrid g = display::Display(maze_test::source_path("mazes/88.ZLN")).wallinfo();
    const cv::Mat img = painted(g);
    EXPECT_EQ(off_colour(img, span(0, 9, 0, 969), kRed), 0);
    EXPECT_EQ(off_colour(img, span(960, 969, 0, 969), kRed), 0);
    EXPECT_EQ(off_colour(img, span(0, 969, 0, 9), kRed), 0);
    EXPECT_EQ(off_colour(img, span(0, 969, 960, 969), kRed), 0);
}

TEST(MazePicture, BlockPaintsTheSidesOfItsCode) {
    MazeGrid g = filled("     ");
    g[5][7] = "0001";  // west, south, east walls; north open
    cv::Mat img = maze::new_picture();
    // Row 5, column 7 puts the cell's corner at (300, 420). Each bar is 70 by 10 and covers both
    // corner squares it touches.
    const cv::Mat same = display::Display::block(img, g, 5, 7);
    EXPECT_EQ(same.data, img.data) << "block returns the picture it painted";
    const int top = 300, left = 420;
    EXPECT_EQ(off_colour(img, span(top, top + 69, left, left + 9), kRed), 0);         // west
    EXPECT_EQ(off_colour(img, span(top + 60, top + 69, left, left + 69), kRed), 0);   // south
    EXPECT_EQ(off_colour(img, span(top, top + 69, left + 60, left + 69), kRed), 0);   // east
    EXPECT_EQ(off_colour(img, span(top, top + 9, left + 10, left + 59), kBlack), 0);  // north
    EXPECT_EQ(off_colour(img, span(top + 10, top + 59, left + 10, left + 59), kBlack), 0);
    // Three 700-pixel bars give 2100 pixels, minus the two 10 by 10 corners shared by west/south
    // and south/east, for 1900. Red has one nonzero channel, hence the factor 1.
    EXPECT_EQ(cv::countNonZero(img.reshape(1)), (70 * 10 * 3 - 2 * 100) * 1)
        << "only the three bars are red, the corner squares shared";
}

// Without indices block paints cell (0, 0); the north bar alone is 70 by 10, giving 700 red
// values.
TEST(MazePicture, BlockDefaultsToTheNorthWestCell) {
    MazeGrid g = filled("1111");
    g[0][0] = "1110";  // north wall only
    cv::Mat img = maze::new_picture();
    display::Display::block(img, g);
    EXPECT_EQ(off_colour(img, span(0, 9, 0, 69), kRed), 0);
    EXPECT_EQ(cv::countNonZero(img.reshape(1)), 700);
}

// Row 2, column 3 sits at (120, 180). The bars painted before the exception must stay in the
// picture, and the sides after it must stay black.
TEST(MazePicture, ShortEntryFailsAfterTheSidesTestedBefore) {
    MazeGrid g = filled("1111");
    g[2][3] = "00";  // north and east read as walls, then the south test finds no character
    cv::Mat img = maze::new_picture();
    try {
        display::Display::block(img, g, 2, 3);
        FAIL() << "no exception";
    } catch (const std::out_of_range& e) {
        // The exception text must locate the faulty entry by row and column.
        EXPECT_NE(std::string(e.what()).find("row 2, column 3"), std::string::npos) << e.what();
    }
    EXPECT_EQ(off_colour(img, span(120, 129, 180, 249), kRed), 0);    // north
    EXPECT_EQ(off_colour(img, span(120, 189, 240, 249), kRed), 0);    // east
    // The black interior extends to column 180, so no west bar was drawn. The band at rows 180 to
    // 189 shows that no south bar was drawn.
    EXPECT_EQ(off_colour(img, span(130, 179, 180, 239), kBlack), 0);  // no west, no south
    EXPECT_EQ(off_colour(img, span(180, 189, 180, 239), kBlack), 0);
}

// Indices are refused against the 0 to 15 range and also against the grid's own size, as the 3 by
// 3 grid at (5, 5) shows. None of the refusals may paint anything.
TEST(MazePicture, CellsOutsideThePictureOrGridAreRefused) {
    const MazeGrid g = filled("0000");
    cv::Mat img = maze::new_picture();
    for (auto [x, y] : {std::pair{16, 0}, {0, 16}, {-1, 3}, {3, -1}}) {
        SCOPED_TRACE(std::to_string(x) + "," + std::to_string(y));
        EXPECT_THROW(display::Display::block(img, g, x, y), std::out_of_range);
    }
    const MazeGrid small(3, std::vector<std::string>(3, "0000"));
    EXPECT_THROW(display::Display::block(img, small, 5, 5), std::out_of_range);
    EXPECT_EQ(cv::countNonZero(img.reshape(1)), 0);
    // A picture of another size is refused with invalid_argument rather than out_of_range.
    cv::Mat wrong(100, 100, CV_8UC3, cv::Scalar::all(0));
    EXPECT_THROW(display::Display::block(wrong, g), std::invalid_argument);
}

// The square's top-left corner is at row 920 - 60 * y and column 20 + 60 * x, so y counts up from
// the bottom row. For (3, 4) that gives row 680 and column 200, a 30 by 30 square with a 10 px
// margin inside the 50 px interior.
TEST(MazePicture, ScoringSquaresSitInTheirCells) {
    struct Case {
        int x, y, row0, col0;
    };
    for (const Case& c :
         {Case{0, 0, 920, 20}, Case{0, 1, 860, 20}, Case{15, 15, 20, 920}, Case{3, 4, 680, 200}}) {
        SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
        cv::Mat img = maze::new_picture();
        maze::paint_scoring_point(img, c.x, c.y);
        EXPECT_EQ(off_colour(img, span(c.row0, c.row0 + 29, c.col0, c.col0 + 29), kGreen), 0);
        // 30 * 30 = 900 green pixels, one nonzero channel each, so nothing else was painted.
        EXPECT_EQ(cv::countNonZero(img.reshape(1)), 900);
    }
}

// The coordinates are long long, and 16 or -1 on either axis is refused without painting.
TEST(MazePicture, ScoringPointsOutsideTheMazeAreRefused) {
    cv::Mat img = maze::new_picture();
    for (auto [x, y] : {std::pair{16LL, 0LL}, {0LL, 16LL}, {-1LL, 0LL}, {0LL, -1LL}})
        EXPECT_THROW(maze::paint_scoring_point(img, x, y), std::out_of_range);
    EXPECT_EQ(cv::countNonZero(img.reshape(1)), 0);
}

}  // namespace
