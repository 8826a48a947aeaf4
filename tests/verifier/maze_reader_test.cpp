/*
 * Tests the maze text reader, which turns 16 text lines into a 16 by 16 grid of cell codes, and
 * its file wrapper. Each code lists the west, south, east and north sides of a cell, with '1' for
 * open. West, south and east come from the cell's own characters, and north is the south character
 * of the row above. Every test starts from kFullLine or its repeats and changes a few characters.
 * It then compares codes, or checks that the MazeFileError text names "m.ZLN: line N:". Both wall
 * character sets are covered.
 */
#include "maze_reader.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

using verifier::MazeFileError;
using verifier::MazeGrid;
using verifier::read_maze_text;
using verifier::WallCharset;

// Cell c uses characters 2c (west), 2c+1 (south) and 2c+2 (east), so neighbours share one
// character and 16 cells need 33.
const std::string kFullLine = "|_ _ _ _ _ _ _ _ _ _ _ _ _ _ _ _|";  // 33 characters

// The end argument lets one test write the same rows with LF, CRLF or CR endings.
std::string lines(int count, const std::string& line, const std::string& end = "\n") {
    std::string text;
    for (int i = 0; i < count; ++i) text += line + end;
    return text;
}

MazeGrid spaces(const std::string& text) {
    return read_maze_text(text, WallCharset::Spaces, "m.ZLN");
}
MazeGrid pillars(const std::string& text) {
    return read_maze_text(text, WallCharset::Pillars, "m.ZLN");
}

// Expects a failure whose text names the file and the line.
void expect_fails_at(const std::string& text, WallCharset charset, int line) {
    // Reaching ADD_FAILURE means the text was accepted, which fails the test; a wrong line number
    // fails through the EXPECT below instead.
    try {
        read_maze_text(text, charset, "m.ZLN");
        ADD_FAILURE() << "no failure for line " << line;
    } catch (const MazeFileError& e) {
        EXPECT_NE(std::string(e.what()).find("m.ZLN: line " + std::to_string(line) + ":"),
                  std::string::npos)
            << e.what();
    }
}

TEST(MazeReader, FullFileGivesFourCharacterCodesClosedToTheNorth) {
    const MazeGrid grid = spaces(lines(16, kFullLine));
    for (int r = 0; r < 16; ++r) {
        for (int c = 0; c < 16; ++c) {
            // Row 0 has no row above, so its north side reads closed; only the ' ' characters
            // inside the line are open, which gives "0010" at the west edge and "1000" at the east
            // edge.
            EXPECT_EQ(grid[r][c], c == 0 ? "0010" : c == 15 ? "1000" : "1010") << r << "," << c;
        }
    }
}

TEST(MazeReader, CellCharactersAndSharedSides) {
    std::string first = kFullLine;
    first.replace(0, 3, "|_ ");  // west wall, south wall, east opening
    first[2 * 4 + 1] = ' ';      // open south side of cell 4
    const MazeGrid grid = spaces(first + "\n" + lines(15, kFullLine));
    EXPECT_EQ(grid[0][0].substr(0, 3), "001");
    // Character 2 is the east side of cell 0 and the west side of cell 1, so both codes see the
    // same opening.
    EXPECT_EQ(grid[0][1].substr(0, 1), "1");  // shared with the east side of cell 0
    EXPECT_EQ(grid[1][4].back(), '1');        // north side of the cell below
}

TEST(MazeReader, LineEndsAreAllAlike) {
    const MazeGrid lf = spaces(lines(16, kFullLine, "\n"));
    EXPECT_EQ(spaces(lines(16, kFullLine, "\r\n")), lf);
    EXPECT_EQ(spaces(lines(16, kFullLine, "\r")), lf);
    EXPECT_EQ(spaces(lines(15, kFullLine) + kFullLine), lf);  // no end after the last line
}

TEST(MazeReader, ShortAndMissingLines) {
    const std::string blank = "     ";
    // Missing rows and missing cells read as the blank value rather than failing, so even empty
    // text gives a whole grid.
    EXPECT_EQ(spaces(""), verifier::blank_grid());
    const MazeGrid ten = spaces(lines(10, kFullLine));
    EXPECT_EQ(ten[9][3], "1010");
    EXPECT_EQ(ten[10][3], blank);
    const MazeGrid gap = spaces(lines(5, kFullLine) + "\n" + lines(10, kFullLine));
    EXPECT_EQ(gap[5][7], blank);
    EXPECT_EQ(gap[6][7], "101 ");  // north character taken from the blank filler above
    struct Case {
        std::size_t length;
        std::string last_cell;
    };
    // Cutting the line inside cell 15 shortens only that cell's code, and cutting it before the
    // cell's west character (index 30) leaves the blank.
    for (const Case& k : {Case{31, "10"}, Case{32, "100"}, Case{30, blank}}) {
        const MazeGrid grid = spaces(kFullLine.substr(0, k.length) + "\n");
        EXPECT_EQ(grid[0][15], k.last_cell) << k.length;
    }
}

TEST(MazeReader, LineLengthLimits) {
    // A single character past 33 is dropped, while two extra characters or a 17th non-empty line
    // fail with that line's number.
    EXPECT_EQ(spaces(lines(16, kFullLine + "x")), spaces(lines(16, kFullLine)));
    expect_fails_at(lines(3, kFullLine) + kFullLine + "xx\n", WallCharset::Spaces, 4);
    expect_fails_at(lines(16, kFullLine) + " \n", WallCharset::Spaces, 17);
    EXPECT_NO_THROW(spaces(lines(16, kFullLine) + "\n\n"));  // empty lines after the 16th
}

TEST(MazeReader, OtherCharacters) {
    std::string digits = kFullLine;
    for (char& ch : digits) ch = ch == ' ' ? '1' : '0';
    // '1' and '0' read as open and closed, and other characters such as a tab or 'x' pass into the
    // code unchanged.
    EXPECT_EQ(spaces(lines(16, digits)), spaces(lines(16, kFullLine)));
    std::string odd = kFullLine;
    odd[1] = '\t';
    odd[2] = 'x';
    EXPECT_EQ(spaces(odd + "\n")[0][0], "0\tx0");
    std::string wide = kFullLine;
    wide.replace(1, 1, "\xC3\xA9");  // one character of two bytes
    // A two-byte character counts as one place, so the cell still takes exactly one character for
    // its west side.
    EXPECT_EQ(spaces(wide + "\n")[0][0],
              "0\xC3\xA9"
              "10");
    expect_fails_at(lines(2, kFullLine) + "|\xFF\n", WallCharset::Spaces, 3);
}

TEST(MazeReader, SecondCharacterSetReadsByPlace) {
    std::string line = kFullLine;
    line.replace(0, 3, "|_|");
    // The pillar set reads a side as closed only if it holds the wall character for its place: '|'
    // on the west and east sides, '_' on the south. The space set closes any non-space.
    EXPECT_EQ(pillars(line + "\n")[0][0], "0000");
    EXPECT_EQ(spaces(line + "\n")[0][0], "0000");
    line.replace(0, 3, "_|_");
    EXPECT_EQ(pillars(line + "\n")[0][0], "1110");
    EXPECT_EQ(spaces(line + "\n")[0][0], "0000");
    line.replace(0, 3, "| |");
    EXPECT_EQ(pillars(line + "\n")[0][0], "0 00");  // a blank stays a blank
    line.replace(0, 3, "|||");
    EXPECT_EQ(pillars(line + "\n" + line + "\n")[1][0], "0101");  // north from the cell above
}

TEST(MazeReader, SecondCharacterSetNeedsWholeLines) {
    const std::string short_lines = lines(16, kFullLine.substr(0, 32));
    EXPECT_NO_THROW(spaces(short_lines));
    // The pillar set fails on any non-empty line that is not exactly 33 characters or one longer,
    // though the space set accepts 32.
    expect_fails_at(short_lines, WallCharset::Pillars, 1);
    expect_fails_at(lines(4, kFullLine) + "|\n", WallCharset::Pillars, 5);
    expect_fails_at(lines(4, kFullLine) + kFullLine + "xx\n", WallCharset::Pillars, 5);
    // An empty line counts as a missing row in the pillar set too.
    EXPECT_NO_THROW(pillars(lines(5, kFullLine) + "\n" + lines(10, kFullLine + "x")));
}

class MazeFile : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ =
            std::filesystem::temp_directory_path() / ("maze_reader_" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override {
        // Restoring owner rights first lets remove_all delete files that a test made read-only.
        std::filesystem::permissions(dir_, std::filesystem::perms::owner_all);
        std::filesystem::remove_all(dir_);
    }
    std::filesystem::path dir_;
};

TEST_F(MazeFile, ReadOnlyFileIsReadAndLeftAsItWas) {
    const auto path = dir_ / "ro.ZLN";
    std::ofstream(path) << lines(16, kFullLine);
    ::chmod(path.c_str(), 0444);
    const auto before = std::filesystem::last_write_time(path);
    EXPECT_EQ(verifier::read_maze_file(path, WallCharset::Spaces)[3][3], "1010");
    // Reading must not write to the file: its time and 0444 mode stay the same.
    EXPECT_EQ(std::filesystem::last_write_time(path), before);
    EXPECT_EQ(std::filesystem::status(path).permissions() & std::filesystem::perms::all,
              std::filesystem::perms(0444));
}

TEST_F(MazeFile, MissingFileAndFolderNameThePath) {
    for (const auto& path : {dir_ / "absent.ZLN", dir_}) {
        try {
            verifier::read_maze_file(path, WallCharset::Spaces);
            ADD_FAILURE() << path;
        } catch (const MazeFileError& e) {
            // rfind at position 0 checks that the message starts with the path followed by ':'.
            EXPECT_EQ(std::string(e.what()).rfind(path.string() + ":", 0), 0u) << e.what();
        }
    }
}

}  // namespace
