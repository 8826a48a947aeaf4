#pragma once

#include "telemetry/cell_report.h"

namespace telemetry {

// Entry into the start-line cell: the column text is "0" and the row text "1".
bool is_start_line(const CellReport& report);

// Entry into a goal cell: the texts ("7", "7"), ("7", "8"), ("8", "7") or ("8", "8").
bool is_goal(const CellReport& report);

// Style sheet of a scoring-point label once its point is reached.
inline constexpr const char* point_reached_style = "background-color:green";

// The flag that start events carry: 1 on the first entry into the start-line cell after
// start-up or a contest reset, then 0, 1, 0, ...
class StartLineFlag {
public:
    // The flag of the event to raise now (1 or 0).
    int carried() const { return flag_ != 0 ? 1 : 0; }
    // After the event has been handled: the next entry carries the other flag.
    void advance() { flag_ = flag_ != 0 ? 0 : 1; }
    // Contest reset: the next entry carries 1 again.
    void reset() { flag_ = 1; }

private:
    int flag_ = 1;
};

}  // namespace telemetry
