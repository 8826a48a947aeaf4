// The station's maze reader and painter and the verifier's are one: the same maze files give
// the same grids (or the same failure) and the same pictures through both uses.

#include <gtest/gtest.h>
#include <unistd.h>

#include <opencv2/core.hpp>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "maze/display.h"
#include "maze_reader.h"
#include "verifier_pictures.h"

namespace fs = std::filesystem;

namespace {

// A complete row line, used whole or cut with substr to build maze file text; the cases also
// lengthen it to 34 and 35 characters.
const std::string kFull = "|_ _ _ _ _ _ _ _ _ _ _ _ _ _ _ _|";  // 33 characters

// Repeats line followed by end count times, so rows(2, "ab", "\r\n") gives "ab\r\nab\r\n" and a
// count of 0 gives an empty string.
std::string rows(int count, const std::string& line, const std::string& end = "\n") {
    std::string text;
    for (int i = 0; i < count; ++i) text += line + end;
    return text;
}

// One file to feed both readers: text is written byte for byte, and accepted says whether both
// must read it (true) or both must refuse it.
struct MazeCase {
    const char* name;
    std::string text;
    bool accepted;
};

class OneMazeStack : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id in the folder name keeps concurrent test processes apart; TearDown
        // removes the folder with everything in it.
        dir_ = fs::temp_directory_path() / ("one_maze_stack_" + std::to_string(::getpid()));
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }
    // Binary mode keeps the CR LF and lone CR line ends exactly as written; the temporary stream
    // closes at the end of the statement, so the file is complete when the path is returned.
    std::string write(const std::string& name, const std::string& text) const {
        const std::string path = (dir_ / name).string();
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }
    fs::path dir_;
};

TEST_F(OneMazeStack, SameGridsAndFailuresThroughBothUses) {
    std::string short_rows;
    // Row r keeps the first 20 + r characters: 20 for row 0, and 33 from row 13 on, because substr
    // stops at the end of kFull.
    for (int r = 0; r < 16; ++r) short_rows += kFull.substr(0, 20 + r) + "\n";
    const std::vector<MazeCase> cases = {
        {"full maze", rows(16, kFull), true},
        {"CR LF and lone CR", rows(8, kFull, "\r\n") + rows(8, kFull, "\r"), true},
        {"empty file", "", true},
        {"ten lines", rows(10, kFull), true},
        {"short lines", short_rows, true},
        {"34 characters", rows(16, kFull + "x"), true},
        {"trailing empty lines", rows(16, kFull) + std::string(5000, '\n'), true},
        {"other characters", rows(16, "0\t1a" + kFull.substr(4)), true},
        {"two-byte character", rows(16, "|\xC3\xA9" + kFull.substr(2)), true},
        {"35 characters", rows(4, kFull) + kFull + "xy\n", false},
        {"17th line holding a blank", rows(16, kFull) + " \n", false},
        {"not UTF-8", rows(2, kFull) + "|\xFF|\n", false},
    };
    for (const MazeCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case overwrites the same file, so each read sees only this case's text.
        const std::string path = write("m.ZLN", c.text);
        maze::MazeGrid station;
        bool station_read = true;
        // Any standard exception from the station's reader counts as a refusal.
        try {
            station = display::Display(path).wallinfo();
        } catch (const std::exception&) {
            station_read = false;
        }
        EXPECT_EQ(station_read, c.accepted);
        try {
            // When the verifier reads the file, the station must have read it too; ASSERT ends the
            // test rather than compare against a default grid.
            const verifier::MazeGrid grid =
                verifier::read_maze_file(path, verifier::WallCharset::Spaces);
            EXPECT_TRUE(c.accepted);
            ASSERT_TRUE(station_read);
            // Both grids are indexed [row][column] here and must agree on all 256 entries.
            for (int r = 0; r < 16; ++r)
                for (int col = 0; col < 16; ++col)
                    EXPECT_EQ(grid[r][col], station[r][col]) << r << ", " << col;
        } catch (const verifier::MazeFileError& e) {
            EXPECT_FALSE(c.accepted) << e.what();
            // A refusal must name the file's path; only MazeFileError is caught, so any other
            // exception fails the test.
            EXPECT_NE(std::string(e.what()).find(path), std::string::npos) << e.what();
        }
    }
}

TEST_F(OneMazeStack, SamePicturesThroughBothUses) {
    // The contest mazes come from this environment variable; the message says to run through
    // ctest.
    const char* mazes = std::getenv("ARENA_MAZES_DIR");
    ASSERT_NE(mazes, nullptr) << "run the tests through ctest";
    // The written maze with tab and letter characters comes first; the assertion below then
    // demands at least one .ZLN file from the folder besides it.
    std::vector<std::string> paths = {write("odd.ZLN", rows(16, "0\t1a" + kFull.substr(4)))};
    // Only the exact extension .ZLN is taken; the comparison is case sensitive.
    for (const auto& item : fs::directory_iterator(mazes))
        if (item.path().extension() == ".ZLN") paths.push_back(item.path().string());
    ASSERT_GT(paths.size(), 1u);
    for (const std::string& path : paths) {
        SCOPED_TRACE(path);
        const maze::MazeGrid station = display::Display(path).wallinfo();
        const verifier::MazeGrid grid =
            verifier::read_maze_file(path, verifier::WallCharset::Spaces);
        // Both pictures start from the same blank picture, so size and type match for the
        // comparison.
        cv::Mat a = verifier::blank_picture();
        cv::Mat b = verifier::blank_picture();
        for (int r = 0; r < 16; ++r) {
            for (int col = 0; col < 16; ++col) {
                // The station's block returns the painted picture, which is assigned back, while
                // the verifier paints b in place.
                a = display::Display::block(a, station, r, col);
                verifier::paint_cell_walls(b, grid, r, col);
            }
        }
        // Guards against two empty pictures, which would also compare equal.
        EXPECT_GT(cv::countNonZero(a.reshape(1)), 0);
        // a != b gives a mask per channel; reshape(1) makes it one channel, as countNonZero needs,
        // so any differing channel of any pixel counts.
        const cv::Mat differ = a != b;
        EXPECT_EQ(cv::countNonZero(differ.reshape(1)), 0);
    }
}

}  // namespace
