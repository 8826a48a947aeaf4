/*
 * Tests the telemetry cell-report helpers. They build a report of four texts from a cell, a
 * heading and a wall string, or parse the same four texts from a comma-separated string. They turn
 * the column and row texts back into integers and format a log line. They also cover the
 * start-line, goal and start-flag rules that contest events are raised by. The report keeps texts
 * rather than numbers, so the start-line and goal checks depend on the exact text and not only on
 * its value.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include "telemetry/cell_events.h"
#include "telemetry/cell_report.h"

using telemetry::Cell;
using telemetry::CellReport;
using telemetry::parse_cell_report;

namespace {

TEST(CellReport, TextsOfCellHeadingAndWalls) {
    // An entry's report holds the texts that its "x,y,dir,walls" string would give.
    EXPECT_EQ(telemetry::cell_report({0, 1}, 0, "10101"), parse_cell_report("0,1,0,10101"));
    EXPECT_EQ(telemetry::cell_report({-1, 16}, 3, "11111"), parse_cell_report("-1,16,3,11111"));
    // An empty wall string is kept as empty walls, and the heading is kept as its decimal text;
    // the cell still comes back as the same integers.
    const CellReport r = telemetry::cell_report({12, 7}, 2, "");
    EXPECT_EQ(telemetry::report_cell(r), (Cell{12, 7}));
    EXPECT_EQ(r.heading, "2");
    EXPECT_EQ(r.walls, "");
}

TEST(CellReport, ParsesExactlyFourTexts) {
    const CellReport r = parse_cell_report("7,8,2,10011");
    EXPECT_EQ(r.column, "7");
    EXPECT_EQ(r.row, "8");
    EXPECT_EQ(r.heading, "2");
    EXPECT_EQ(r.walls, "10011");
    // Three commas are enough even with nothing between them: the result is four empty texts.
    EXPECT_EQ(parse_cell_report(",,,").walls, "");
    // Only exactly four fields parse. Fewer (an empty string included), a trailing comma or a
    // fifth field all throw std::invalid_argument.
    for (const char* bad : {"", "0,1,0", "0,1,0,10101,", "a,b,c,d,e"})
        EXPECT_THROW(parse_cell_report(bad), std::invalid_argument) << bad;
}

TEST(CellReport, CellAsIntegers) {
    EXPECT_EQ(telemetry::report_cell(parse_cell_report("-1,16,0,1")), (Cell{-1, 16}));
    // A leading plus sign and leading zeros still read as the number, so "+3" gives 3 and "07"
    // gives 7.
    EXPECT_EQ(telemetry::report_cell(parse_cell_report("+3,07,0,1")), (Cell{3, 7}));
    // Non-digits, an empty field, a space, a lone minus sign and a value too big for an int all
    // throw invalid_argument, not out_of_range.
    for (const char* bad : {"x,1,0,1", "1,,0,1", "1, 2,0,1", "1,-,0,1", "99999999999,1,0,1"})
        EXPECT_THROW(telemetry::report_cell(parse_cell_report(bad)), std::invalid_argument) << bad;
}

TEST(CellLog, RightAlignedCoordinatesAndTheWallCode) {
    const struct {
        const char* report;
        const char* line;
    } cases[] = {
        {"0,0,0,10001", "( 0, 0), 0001"},  // the log's start text has this form
        {"0,1,0,10101", "( 0, 1), 0101"},   {"12,7,1,11010", "(12, 7), 1010"},
        {"16,-1,3,11111", "(16,-1), 1111"},  // two characters fill the field
        {"-10,100,3,1", "(-10,100), "},      // longer texts are not cut
    };
    // Each line is "(column,row), " with both coordinates right-aligned in two characters, then
    // the walls text without its first character. For example, "12,7,1,11010" gives "(12, 7),
    // 1010", and walls "1" leave nothing after the comma.
    for (const auto& c : cases)
        EXPECT_EQ(telemetry::cell_log_line(parse_cell_report(c.report)), c.line) << c.report;
}

TEST(CellEvents, StartLineAndGoalByText) {
    EXPECT_TRUE(telemetry::is_start_line(parse_cell_report("0,1,0,10101")));
    // The start line is matched by text, so a column written "00" fails even though its value is
    // zero.
    for (const char* other : {"1,0,0,1", "0,0,0,1", "00,1,0,1", "0,2,0,1"})
        EXPECT_FALSE(telemetry::is_start_line(parse_cell_report(other))) << other;
    // The goal is the four centre cells whose column and row are each "7" or "8"; "07" does not
    // count.
    for (const char* goal : {"7,7,0,1", "7,8,0,1", "8,7,0,1", "8,8,0,1"})
        EXPECT_TRUE(telemetry::is_goal(parse_cell_report(goal))) << goal;
    for (const char* other : {"7,9,0,1", "6,7,0,1", "07,7,0,1", "0,1,0,1"})
        EXPECT_FALSE(telemetry::is_goal(parse_cell_report(other))) << other;
}

TEST(CellEvents, StartFlagAlternatesAndResetsToOne) {
    // carried_start_flag gives what an entry carries and next_start_flag moves the stored flag on,
    // so successive entries carry 1, 0, 1, 0, 1.
    int flag = telemetry::first_start_flag;
    int carried[5];
    for (int& c : carried) {
        c = telemetry::carried_start_flag(flag);
        flag = telemetry::next_start_flag(flag);
    }
    EXPECT_EQ(std::vector<int>(carried, carried + 5), (std::vector<int>{1, 0, 1, 0, 1}));
    flag = telemetry::first_start_flag;  // a contest reset between two entries
    EXPECT_EQ(telemetry::carried_start_flag(flag), 1);
    flag = telemetry::next_start_flag(flag);
    // Resetting to first_start_flag after one step makes the next entry carry 1 again.
    flag = telemetry::first_start_flag;
    EXPECT_EQ(telemetry::carried_start_flag(flag), 1);
    // Any stored value other than 0 carries 1.
    EXPECT_EQ(telemetry::carried_start_flag(7), 1);
    // Stepping from any non-zero value gives 0, as stepping from 1 does.
    EXPECT_EQ(telemetry::next_start_flag(7), 0);
}

TEST(HeadingPicture, OnlyTheFourCodes) {
    using telemetry::HeadingPicture;
    EXPECT_EQ(telemetry::heading_picture("0"), HeadingPicture::up);
    EXPECT_EQ(telemetry::heading_picture("1"), HeadingPicture::right);
    EXPECT_EQ(telemetry::heading_picture("2"), HeadingPicture::bottom);
    EXPECT_EQ(telemetry::heading_picture("3"), HeadingPicture::left);
    // Only the single-character codes "0" to "3" map to a picture; "4" and "00" give an empty
    // result.
    EXPECT_FALSE(telemetry::heading_picture("4"));
    EXPECT_FALSE(telemetry::heading_picture("00"));
}

}  // namespace
