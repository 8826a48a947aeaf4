#pragma once

#include "telemetry/cell_report.h"

namespace telemetry {

// Entry into the start-line cell: the column text is "0" and the row text "1".
bool is_start_line(const CellReport& report);

// Entry into a goal cell: the texts ("7", "7"), ("7", "8"), ("8", "7") or ("8", "8").
bool is_goal(const CellReport& report);

// The flag that start events carry: 1 on the first entry into the start-line cell after
// start-up or a contest reset (both set the stored flag to first_start_flag), then 0, 1, 0, ...
inline constexpr int first_start_flag = 1;
// The flag of the event to raise now, from the stored flag (1 or 0).
inline int carried_start_flag(int stored) { return stored != 0 ? 1 : 0; }
// The stored flag once that event has been handled: the next entry carries the other flag.
inline int next_start_flag(int stored) { return stored != 0 ? 0 : 1; }

}  // namespace telemetry
