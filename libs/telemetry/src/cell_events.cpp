/*
 * Recognises the start-line cell (column "0", row "1") and the four goal cells (columns and rows
 * "7" or "8") by exact report text.
 */
#include "telemetry/cell_events.h"

namespace telemetry {

bool is_start_line(const CellReport& report) { return report.column == "0" && report.row == "1"; }

bool is_goal(const CellReport& report) {
    const auto centre = [](const std::string& text) { return text == "7" || text == "8"; };
    return centre(report.column) && centre(report.row);
}

}  // namespace telemetry
