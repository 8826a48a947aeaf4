#pragma once

#include <optional>
#include <string>

#include "telemetry/cell.h"

namespace telemetry {

// The four texts of a cell report "x,y,dir,walls".
struct CellReport {
    std::string column;
    std::string row;
    std::string heading;
    std::string walls;

    bool operator==(const CellReport& other) const {
        return column == other.column && row == other.row && heading == other.heading &&
               walls == other.walls;
    }
};

// The report of an entry into `cell`: the column, the row and the heading code `dir` as
// decimal texts, then the robot wall string.
CellReport cell_report(const Cell& cell, int dir, const std::string& walls);

// Splits "x,y,dir,walls" at the commas; throws std::invalid_argument unless there are
// exactly four texts.
CellReport parse_cell_report(const std::string& data);

// The column and row read as decimal integers (optional sign, digits only); throws
// std::invalid_argument otherwise.
Cell report_cell(const CellReport& report);

// The cell log line "({:>2},{:>2}), {}": column and row right-aligned in two places (a longer
// text is not cut), then the walls without their leading visited flag: "( 0, 1), 0101".
std::string cell_log_line(const CellReport& report);

// The heading picture for a heading text "0" to "3"; any other text keeps the picture.
enum class HeadingPicture { up, right, bottom, left };
std::optional<HeadingPicture> heading_picture(const std::string& heading);

}  // namespace telemetry
