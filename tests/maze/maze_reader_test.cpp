// Maze file reader: format cases, failures, and the contest mazes.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "maze/display.h"
#include "test_files.h"

namespace {

using maze::MazeGrid;
using maze_test::TempDir;

// 33 characters: every cell walled west, south and east.
const std::string kWallLine = "|" + [] {
    // Cell c's west character is at index 2c, its south at 2c + 1, and its east at 2c + 2, which
    // is also the west of cell c + 1.
    std::string s;
    for (int c = 0; c < 16; ++c) s += "_|";
    return s;
}();

// Every row, including the last, is followed by end, so passing "\r\n" turns the whole file into
// CRLF lines.
std::string lines(const std::vector<std::string>& rows, const std::string& end = "\n") {
    std::string text;
    for (const std::string& r : rows) text += r + end;
    return text;
}

// Passing fewer than 16 lines builds files shorter than a full maze.
std::vector<std::string> walled(int n = 16) { return std::vector<std::string>(n, kWallLine); }

// Every call rewrites the same case.ZLN, so cases in one TempDir replace each other's file.
MazeGrid read_text(const TempDir& dir, const std::string& text) {
    return display::Display(dir.write("case.ZLN", text)).wallinfo();
}

struct Probe {
    int row, column;
    std::string entry;
};

struct ReadCase {
    const char* name;
    std::function<std::string()> text;
    std::vector<Probe> probes;
};

// Takes the rows by value and returns the modified copy, so walled() results can be chained
// inline.
std::vector<std::string> with_line(std::vector<std::string> rows, int r, std::string line) {
    rows[static_cast<std::size_t>(r)] = std::move(line);
    return rows;
}

TEST(MazeReader, EntriesFollowTheFileFormat) {
    const std::string open_south_3_5 = [] {
        std::string l = kWallLine;
        // Index 2 * 5 + 1 = 11 is column 5's south character.
        l[2 * 5 + 1] = ' ';
        return l;
    }();
    // Entries list west, south, east, north, with '0' for a wall and '1' for an opening; the north
    // comes from the line above. In "|_ ", cell 0 reads '|' = 0, '_' = 0, ' ' = 1 and a walled
    // north, giving "0010". Missing characters shorten an entry, and a cell with none becomes five
    // blanks.
    const std::vector<ReadCase> cases = {
        {"full file",
         [] { return lines(walled()); },
         {{0, 0, "0000"}, {0, 15, "0000"}, {15, 15, "0000"}}},
        {"bar, underscore, blank",
         [] { return lines(with_line(walled(), 2, "|_ " + kWallLine.substr(3))); },
         {{2, 0, "0010"}, {2, 1, "1000"}}},
        {"open south side opens the north side below",
         [&] { return lines(with_line(walled(), 3, open_south_3_5)); },
         {{3, 5, "0100"}, {4, 5, "0001"}, {4, 4, "0000"}}},
        {"carriage return line feed",
         [] { return lines(with_line(walled(), 2, "|_ " + kWallLine.substr(3)), "\r\n"); },
         {{2, 0, "0010"}, {15, 15, "0000"}}},
        {"lone carriage return ends the line",
         [] { return "|_ \r" + lines(walled(15)); },
         {{0, 0, "0010"}, {0, 1, "10"}, {0, 2, "     "}, {1, 0, "0000"}}},
        {"empty file", [] { return std::string(); }, {{0, 0, "     "}, {15, 15, "     "}}},
        {"ten lines",
         [] { return lines(walled(10)); },
         {{9, 3, "0000"}, {10, 0, "     "}, {15, 15, "     "}}},
        {"empty sixth line",
         [] { return lines(with_line(walled(), 5, "")); },
         {{4, 0, "0000"}, {5, 0, "     "}, {5, 15, "     "}, {6, 0, "000 "}, {6, 15, "000 "}}},
        {"31 characters",
         [] { return lines(with_line(walled(), 0, kWallLine.substr(0, 31))); },
         {{0, 14, "0000"}, {0, 15, "00"}, {1, 15, "0000"}}},
        {"32 characters",
         [] { return lines(with_line(walled(), 0, kWallLine.substr(0, 32))); },
         {{0, 15, "000"}}},
        {"30 characters",
         [] { return lines(with_line(walled(), 1, kWallLine.substr(0, 30))); },
         {{1, 13, "0000"}, {1, 14, "000"}, {1, 15, "     "}, {2, 15, "000 "}}},
        {"34th character ignored",
         [] { return lines(with_line(walled(), 0, kWallLine + "x")); },
         {{0, 15, "0000"}}},
        {"line end after the 16th line",
         [] { return lines(walled()) + "\n\n\r\n"; },
         {{15, 0, "0000"}}},
        {"tab and letter copied",
         [] { return lines(with_line(walled(), 0, "\tA " + kWallLine.substr(3))); },
         {{0, 0, "\tA10"}, {1, 0, "000A"}}},
        {"a non-ASCII character counts as one",
         [] { return lines(with_line(walled(), 0, "\xe4\xb8\xad_ " + kWallLine.substr(3))); },
         {{0, 0,
           "\xe4\xb8\xad"
           "010"},
          {0, 15, "0000"},
          {1, 0, "0000"}}},
    };
    // One TempDir serves all cases because read_text overwrites the same file each time.
    TempDir dir;
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(c.name);
        const MazeGrid grid = read_text(dir, c.text());
        // The grid is always 16 by 16, even for empty, short or CR-only files.
        ASSERT_EQ(grid.size(), 16u);
        for (const auto& row : grid) ASSERT_EQ(row.size(), 16u);
        for (const Probe& p : c.probes)
            EXPECT_EQ(grid[p.row][p.column], p.entry) << "row " << p.row << ", column " << p.column;
    }
}

// Row 0 has no line above it, yet its north character must still read as a wall.
TEST(MazeReader, FullFileGivesFourCharacterCodesClosedAtTheNorth) {
    TempDir dir;
    const MazeGrid grid = read_text(dir, lines(walled()));
    for (int r = 0; r < 16; ++r)
        for (int c = 0; c < 16; ++c) ASSERT_EQ(grid[r][c].size(), 4u) << r << "," << c;
    for (const std::string& entry : grid[0]) EXPECT_EQ(entry.back(), '0');
}

TEST(MazeReader, DigitsReadLikeWallCharacters) {
    // A maze with every kind of side, written once with "|", "_", " " and once with 0 and 1.
    std::vector<std::string> rows;
    for (int r = 0; r < 16; ++r) {
        std::string l;
        // (r * 7 + i * 3) % 4 == 0 scatters blanks over different positions in each row, so both
        // kinds of side occur at every position. The digit copy maps each blank to '1' and every
        // bar or underscore to '0'.
        for (int i = 0; i < 33; ++i) l += (r * 7 + i * 3) % 4 == 0 ? ' ' : (i % 2 ? '_' : '|');
        rows.push_back(l);
    }
    std::vector<std::string> digits = rows;
    for (std::string& l : digits)
        for (char& ch : l) ch = ch == ' ' ? '1' : '0';
    TempDir dir;
    const MazeGrid a = display::Display(dir.write("a.ZLN", lines(rows))).wallinfo();
    const MazeGrid b = display::Display(dir.write("b.ZLN", lines(digits))).wallinfo();
    EXPECT_EQ(a, b);
}

// The path is kept, and each wallinfo() call reads the file again: emptying it turns (0, 0) into
// five blanks.
TEST(MazeReader, ReadsTheFileAnewOnEveryCall) {
    TempDir dir;
    const std::string path = dir.write("m.ZLN", lines(walled()));
    display::Display d(path);
    EXPECT_EQ(d.filename, path);
    EXPECT_EQ(d.wallinfo()[0][0], "0000");
    dir.write("m.ZLN", "");
    EXPECT_EQ(d.wallinfo()[0][0], "     ");
}

struct FailCase {
    const char* name;
    std::function<std::string(const TempDir&)> path;  // makes the file, returns its path
    // out_of_range derives from logic_error, not runtime_error, so the two catch clauses below
    // never both match.
    bool out_of_range;                                // else std::runtime_error
    std::vector<std::string> message_parts;
};

TEST(MazeReader, FailuresNameTheFileAndTheLine) {
    const std::vector<FailCase> cases = {
        {"35 characters",
         [](const TempDir& d) {
             return d.write("long.ZLN", lines(with_line(walled(), 4, kWallLine + "xy")));
         },
         true,
         {"long.ZLN", "line 5", "35 characters"}},
        {"17th line holding a blank",
         [](const TempDir& d) { return d.write("extra.ZLN", lines(walled()) + " \n"); },
         true,
         {"extra.ZLN", "line 17"}},
        {"not UTF-8",
         [](const TempDir& d) { return d.write("bytes.ZLN", lines(walled(2)) + "|\xff|\n"); },
         false,
         {"bytes.ZLN", "line 3", "UTF-8"}},
        {"missing file",
         [](const TempDir& d) { return d.file("missing.ZLN"); },
         false,
         {"cannot open maze file", "missing.ZLN", "No such file"}},
        {"folder",
         [](const TempDir& d) {
             // A folder with the .ZLN extension checks that the reader notices it is not a regular
             // file.
             std::filesystem::create_directory(d.path() / "folder.ZLN");
             return d.file("folder.ZLN");
         },
         false,
         {"cannot open maze file", "folder.ZLN", "folder"}},
    };
    TempDir dir;
    for (const FailCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = c.path(dir);
        try {
            display::Display(path).wallinfo();
            // ADD_FAILURE instead of FAIL lets the loop continue with the remaining cases.
            ADD_FAILURE() << "no exception";
        } catch (const std::out_of_range& e) {
            EXPECT_TRUE(c.out_of_range) << e.what();
            for (const std::string& part : c.message_parts)
                EXPECT_NE(std::string(e.what()).find(part), std::string::npos) << e.what();
        } catch (const std::runtime_error& e) {
            EXPECT_FALSE(c.out_of_range) << e.what();
            for (const std::string& part : c.message_parts)
                EXPECT_NE(std::string(e.what()).find(part), std::string::npos) << e.what();
        }
    }
}

TEST(MazeReader, UnreadableFileFailsToOpen) {
    // A root process ignores permission bits, so the open would succeed and the test could not
    // fail meaningfully.
    if (geteuid() == 0) GTEST_SKIP() << "file permissions do not bind root";
    TempDir dir;
    const std::string path = dir.write("locked.ZLN", lines(walled()));
    // Removing every permission makes opening for reading fail for a non-root user.
    std::filesystem::permissions(path, std::filesystem::perms::none);
    EXPECT_THROW(display::Display(path).wallinfo(), std::runtime_error);
}

TEST(MazeReader, ContestMazesAreClosedAndConsistent) {
    const std::filesystem::path folder = maze_test::source_path("mazes");
    int mazes = 0;
    for (const auto& item : std::filesystem::directory_iterator(folder)) {
        // Files with other extensions in the folder are skipped and not counted.
        if (item.path().extension() != ".ZLN") continue;
        SCOPED_TRACE(item.path().filename().string());
        ++mazes;
        const MazeGrid g = display::Display(item.path().string()).wallinfo();
        for (int r = 0; r < 16; ++r) {
            for (int c = 0; c < 16; ++c) {
                const std::string& e = g[r][c];
                ASSERT_EQ(e.size(), 4u);
                ASSERT_EQ(e.find_first_not_of("01"), std::string::npos) << e;
                if (c < 15) {
                    // Neighbours must agree on their shared side: this cell's east is the next
                    // cell's west.
                    EXPECT_EQ(e[2], g[r][c + 1][0]);  // shared east/west side
                }
                if (r < 15) {
                    // This cell's south must equal the north of the cell below.
                    EXPECT_EQ(e[1], g[r + 1][c][3]);  // shared south/north side
                }
            }
            // Column 0's west and column 15's east must be walls; the south row is checked after
            // the loop, and the north border is not checked here.
            EXPECT_EQ(g[r][0][0], '0');
            EXPECT_EQ(g[r][15][2], '0');
        }
        for (int c = 0; c < 16; ++c) EXPECT_EQ(g[15][c][1], '0');
    }
    // Exactly 12 contest mazes must be present, so a missing or extra file fails the test.
    EXPECT_EQ(mazes, 12);
}

}  // namespace
