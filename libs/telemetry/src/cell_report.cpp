/*
 * Builds, splits and reads cell reports, the four comma-separated texts column, row, heading and
 * walls. parse_cell_report only splits and counts the texts. report_cell then checks column and
 * row as whole numbers, while cell_log_line and heading_picture read the texts for the log and the
 * heading picture.
 */
#include "telemetry/cell_report.h"

#include <cerrno>
#include <cstdlib>
#include <limits>
#include <stdexcept>

namespace telemetry {

namespace {

int decimal_integer(const std::string& text, const char* what) {
    // The text must be an optional sign followed by at least one digit and nothing else. So "",
    // "+" and " 3" are refused before strtoll, which would skip blanks or quietly return 0.
    std::size_t i = (!text.empty() && (text[0] == '-' || text[0] == '+')) ? 1 : 0;
    bool digits = i < text.size();
    for (std::size_t k = i; k < text.size(); ++k)
        if (text[k] < '0' || text[k] > '9') digits = false;
    if (!digits)
        throw std::invalid_argument(std::string("cell report ") + what + " '" + text +
                                    "' is not a whole number");
    // errno is cleared first because strtoll only sets it on overflow; values that fit long long
    // but not int are refused as well.
    errno = 0;
    const long long value = std::strtoll(text.c_str(), nullptr, 10);
    if (errno == ERANGE || value < std::numeric_limits<int>::min() ||
        value > std::numeric_limits<int>::max())
        throw std::invalid_argument(std::string("cell report ") + what + " '" + text +
                                    "' is out of range");
    return static_cast<int>(value);
}

std::string right_aligned(const std::string& text) {
    // Pads to width two, so "3" becomes " 3"; longer texts are returned unchanged.
    return text.size() < 2 ? std::string(2 - text.size(), ' ') + text : text;
}

}  // namespace

CellReport cell_report(const Cell& cell, int dir, const std::string& walls) {
    return {std::to_string(cell.x), std::to_string(cell.y), std::to_string(dir), walls};
}

CellReport parse_cell_report(const std::string& data) {
    std::string fields[4];
    std::size_t count = 0;
    std::size_t begin = 0;
    while (true) {
        const std::size_t comma = data.find(',', begin);
        // With no comma left, npos as the length takes the rest of the text. An empty data gives
        // one empty field, and "a,b,c," gives four fields with the last one empty.
        const std::string field =
            data.substr(begin, comma == std::string::npos ? comma : comma - begin);
        // Fields past the fourth are counted but not stored, so the error names the true count.
        if (count < 4) fields[count] = field;
        ++count;
        if (comma == std::string::npos) break;
        begin = comma + 1;
    }
    if (count != 4)
        throw std::invalid_argument("cell report '" + data + "' has " + std::to_string(count) +
                                    " comma-separated texts, not four");
    return {fields[0], fields[1], fields[2], fields[3]};
}

Cell report_cell(const CellReport& report) {
    const int x = decimal_integer(report.column, "column");
    const int y = decimal_integer(report.row, "row");
    return {x, y};
}

std::string cell_log_line(const CellReport& report) {
    // The first walls character is dropped, so "10110" logs as "0110"; an empty walls text logs as
    // empty.
    const std::string code = report.walls.empty() ? std::string() : report.walls.substr(1);
    return "(" + right_aligned(report.column) + "," + right_aligned(report.row) + "), " + code;
}

std::optional<HeadingPicture> heading_picture(const std::string& heading) {
    if (heading == "0") return HeadingPicture::up;
    if (heading == "1") return HeadingPicture::right;
    if (heading == "2") return HeadingPicture::bottom;
    if (heading == "3") return HeadingPicture::left;
    return std::nullopt;
}

}  // namespace telemetry
