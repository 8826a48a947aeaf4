// The verifier's pictures and picture folders, without a window.

#include "verifier_pictures.h"

#include <gtest/gtest.h>
#include <opencv2/imgcodecs.hpp>

#include <filesystem>
#include <fstream>

#include "picture_folder.h"

namespace {

using verifier::blank_picture;

// Reads one BGR pixel; the colours below are in BGR order, so kRed is (0, 0, 255).
cv::Vec3b at(const cv::Mat& img, int row, int col) { return img.at<cv::Vec3b>(row, col); }
const cv::Vec3b kBlack(0, 0, 0), kRed(0, 0, 255), kWhite(255, 255, 255);

verifier::MazeGrid filled(const std::string& entry) {
    // A 16 by 16 grid with the same code in every cell.
    return verifier::MazeGrid(16, std::vector<std::string>(16, entry));
}

TEST(CellWalls, ClosedGridGivesALattice) {
    cv::Mat img = blank_picture();
    const verifier::MazeGrid grid = filled("0000");
    for (int r = 0; r < 16; ++r) {
        for (int c = 0; c < 16; ++c) verifier::paint_cell_walls(img, grid, r, c);
    }
    // Bar k covers pixels 60k to 60k + 9, so row 60k + 5 hits a horizontal bar and column 60k + 9
    // the last column of a vertical one.
    for (int k = 0; k <= 16; ++k) {
        EXPECT_EQ(at(img, 60 * k + 5, 500), kRed) << k;
        EXPECT_EQ(at(img, 500, 60 * k + 9), kRed) << k;
    }
    // Inside a cell nothing is painted.
    EXPECT_EQ(at(img, 70, 70), kBlack);
    EXPECT_EQ(at(img, 119, 119), kBlack);
    // 17 horizontal and 17 vertical bars of 10 by 970 pixels, less the 17 x 17 crossings of 100
    // pixels counted twice: 329800 - 28900 = 300900; red has one non-zero channel, so channels
    // equal pixels.
    EXPECT_EQ(cv::countNonZero(img.reshape(1)), 17 * 10 * 970 * 2 - 17 * 17 * 100);
}

TEST(CellWalls, SidesAndFailures) {
    cv::Mat img = blank_picture();
    verifier::MazeGrid grid = filled("1111");
    grid[2][3] = "0001";  // west, south, east walls; north open
    // Cell row 2, column 3 spans rows 120..189 and columns 180..249; its bars are the first or
    // last ten pixels of that block.
    verifier::paint_cell_walls(img, grid, 2, 3);
    EXPECT_EQ(at(img, 125, 180), kRed);    // west bar
    EXPECT_EQ(at(img, 185, 210), kRed);    // south bar
    EXPECT_EQ(at(img, 150, 245), kRed);    // east bar
    EXPECT_EQ(at(img, 125, 210), kBlack);  // north bar's middle
    EXPECT_EQ(at(img, 122, 182), kRed);    // its ends belong to the west and east bars
    cv::Mat none = blank_picture();
    // Entries without '0' paint nothing, whatever else they hold; called without a cell,
    // paint_cell_walls paints grid[0][0] only, as the untouched "0001" at [2][3] shows.
    for (const char* entry : {"1111", "     ", "x y z"}) {
        grid[0][0] = entry;
        verifier::paint_cell_walls(none, grid);
    }
    EXPECT_EQ(cv::countNonZero(none.reshape(1)), 0);
    grid[0][0] = "00";  // north and east painted, then the failure
    // A two-character code paints what it can before std::out_of_range, so part of the cell's
    // walls stay in the picture.
    EXPECT_THROW(verifier::paint_cell_walls(none, grid), std::out_of_range);
    EXPECT_EQ(at(none, 5, 30), kRed);
    EXPECT_EQ(at(none, 30, 65), kRed);
    EXPECT_EQ(at(none, 65, 30), kBlack);
    // Row 16 lies outside the grid and throws as well.
    EXPECT_THROW(verifier::paint_cell_walls(none, grid, 16, 0), std::out_of_range);
}

TEST(TrailBar, JoinsTheCellWithTheOneBehind) {
    struct Case {
        int x, y, heading, top, left, bottom, right;
    };
    // Cell (3, 4): row block 11, column block 3.
    for (const Case& k : {Case{3, 4, 0, 690, 210, 759, 219}, Case{3, 4, 1, 690, 150, 699, 219},
                          Case{3, 4, 2, 630, 210, 699, 219}, Case{3, 4, 3, 690, 210, 699, 279},
                          Case{0, 15, 0, 30, 30, 99, 39}, Case{15, 0, 3, 930, 930, 939, 969},
                          Case{0, 1, 0, 870, 30, 939, 39}}) {
        // Each bar is 10 pixels wide at offset 30..39 of its cell and 70 long, reaching back into
        // the cell behind: heading north from (3, 4) covers rows 690..759, while (15, 0) heading
        // west is cut at column 969.
        cv::Mat img = blank_picture();
        verifier::draw_trail_bar(img, k.x, k.y, k.heading, cv::Scalar(255, 255, 255));
        // want is the inclusive pixel rectangle; white sets all three channels, hence area times
        // three.
        const cv::Rect want(k.left, k.top, k.right - k.left + 1, k.bottom - k.top + 1);
        EXPECT_EQ(cv::countNonZero(img.reshape(1)), want.area() * 3) << k.x << "," << k.heading;
        EXPECT_EQ(at(img, k.top, k.left), kWhite);
        EXPECT_EQ(at(img, k.bottom, k.right), kWhite);
    }
    // The start cell heading north, bars that would start before the picture, no heading.
    struct Nothing {
        int x, y, heading;
    };
    for (const Nothing& k :
         {Nothing{0, 0, 0}, Nothing{4, 15, 2}, Nothing{0, 6, 1}, Nothing{5, 5, 4}}) {
        // The start cell heading north, bars that would begin above or left of the picture, and
        // heading 4 all leave the picture black.
        cv::Mat img = blank_picture();
        verifier::draw_trail_bar(img, k.x, k.y, k.heading, cv::Scalar(255, 255, 255));
        EXPECT_EQ(cv::countNonZero(img.reshape(1)), 0) << k.x << "," << k.y << "," << k.heading;
    }
}

TEST(StepNumbers, WrittenInMagentaInEachCell) {
    cv::Mat img = blank_picture();
    verifier::StepMap steps;
    // 255 marks every cell unreached except (0, 0), which gets 1.
    for (auto& column : steps) column.fill(255);
    steps[0][0] = 1;
    verifier::draw_step_numbers(img, steps);
    const cv::Vec3b magenta(255, 0, 255);
    auto magenta_in = [&](int x, int y) {
        // Cell (x, y) is the 60 by 60 block at column 60x and row 60(15 - y), so y grows upwards.
        const cv::Mat cell = img(cv::Rect(60 * x, 60 * (15 - y), 60, 60));
        int count = 0;
        for (auto it = cell.begin<cv::Vec3b>(); it != cell.end<cv::Vec3b>(); ++it)
            count += *it == magenta;
        return count;
    };
    EXPECT_GT(magenta_in(0, 0), 10);
    EXPECT_GT(magenta_in(15, 15), magenta_in(0, 0));  // "255" is wider than "1"
}

TEST(Mosaic, QuadrantsInDictionaryOrder) {
    verifier::PictureDict dict;
    // In BGR: red, green, blue, white.
    const cv::Scalar colours[4] = {{0, 0, 255}, {0, 255, 0}, {255, 0, 0}, {255, 255, 255}};
    for (int i = 0; i < 4; ++i) {
        cv::Mat picture = blank_picture();
        picture.setTo(colours[i]);
        dict.emplace_back(std::to_string(i), picture);
    }
    const cv::Mat mosaic = verifier::make_mosaic(dict);
    // Each picture shrinks into a 485 pixel quarter in dictionary order: first top-left, second
    // top-right, third bottom-left, fourth bottom-right, as the pixels either side of 484 and 485
    // show.
    EXPECT_EQ(at(mosaic, 0, 0), cv::Vec3b(0, 0, 255));
    EXPECT_EQ(at(mosaic, 484, 485), cv::Vec3b(0, 255, 0));
    EXPECT_EQ(at(mosaic, 485, 484), cv::Vec3b(255, 0, 0));
    EXPECT_EQ(at(mosaic, 969, 969), cv::Vec3b(255, 255, 255));
}

class PictureFolder : public ::testing::Test {
protected:
    void SetUp() override {
        base_ = std::filesystem::temp_directory_path() /
                ("picture_folder_" + std::to_string(::getpid()));
        // Removing first clears whatever an earlier run with the same process id left.
        std::filesystem::remove_all(base_);
        std::filesystem::create_directories(base_);
    }
    void TearDown() override { std::filesystem::remove_all(base_); }
    std::filesystem::path base_;
};

TEST_F(PictureFolder, LowestFreeNumberFillsGaps) {
    // Numbers start at 1; a plain file with a number's name takes that number just as a folder
    // does.
    EXPECT_EQ(verifier::first_free_number(base_), 1);
    std::ofstream(base_ / "1") << "a plain file blocks the number";
    std::filesystem::create_directory(base_ / "2");
    std::filesystem::create_directory(base_ / "4");
    // 1 and 2 are taken and 4 exists, so the lowest free number 3 is created as a folder; the next
    // call gets 5.
    EXPECT_EQ(verifier::make_picture_folder(base_), 3);
    EXPECT_TRUE(std::filesystem::is_directory(base_ / "3"));
    EXPECT_EQ(verifier::make_picture_folder(base_), 5);
    std::filesystem::remove(base_ / "2");
    // Freeing 2 makes it the lowest free number again.
    EXPECT_EQ(verifier::first_free_number(base_), 2);
}

TEST_F(PictureFolder, PicturesThatCannotBeWrittenAreReportedAndTheRestWritten) {
    std::filesystem::create_directory(base_ / "Right.png");  // a folder where the file goes
    const verifier::PictureDict dict = {{"Original", blank_picture()},
                                        {"Central", cv::Mat()},
                                        {"Right", blank_picture()},
                                        {"Left", blank_picture()}};
    // Failures come in dictionary order: the empty picture and the path taken by a folder each
    // give one entry, and the other pictures are still written.
    const std::vector<std::string> failed = verifier::write_pictures(base_, dict);
    ASSERT_EQ(failed.size(), 2u);
    // rfind from position 0 checks that the message starts with the file path followed by ": ".
    EXPECT_EQ(failed[0].rfind((base_ / "Central.png").string() + ": ", 0), 0u) << failed[0];
    EXPECT_EQ(failed[1].rfind((base_ / "Right.png").string() + ": ", 0), 0u) << failed[1];
    const cv::Mat left = cv::imread((base_ / "Left.png").string());
    // The written Left picture reads back as a 970 by 970 black image.
    EXPECT_EQ(left.size(), cv::Size(970, 970));
    EXPECT_EQ(cv::countNonZero(left.reshape(1)), 0);
}

}  // namespace
