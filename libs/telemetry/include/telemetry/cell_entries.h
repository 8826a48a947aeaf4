#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <vector>

#include "telemetry/cell.h"

namespace telemetry {

// The cells that the robot enters, each held back until a laser scan taken at the new
// pose has arrived. Odometry comes more often than scans, so after a respawn it reports
// the new cell while the latest scan still shows the old one's walls. The spin thread
// adds entries and scans; the GUI thread takes the entries in the order they came.
class CellEntries {
public:
    using Clock = std::chrono::steady_clock;
    // Longest wait for that scan: one scan period of the robot's 20 Hz laser and a margin.
    static constexpr Clock::duration longest_wait = std::chrono::milliseconds(50 + 150);

    // The robot entered `cell` by an odometry message stamped `stamp` (nanoseconds),
    // received at `now`.
    void entered(const Cell& cell, std::int64_t stamp, Clock::time_point now);
    // A scan stamped `stamp` arrived after the entries added so far; it is taken at the new
    // pose of those that are not stamped later. True when that let an entry go.
    bool scanned(std::int64_t stamp);
    // The entries that may be reported now, oldest first, each once: those followed by a
    // scan at the new pose, and those that have waited `longest_wait`. An entry never goes
    // before an older one.
    std::vector<Cell> take_ready(Clock::time_point now);
    // When the wait of the oldest held entry ends; nothing when none is held.
    std::optional<Clock::time_point> next_deadline() const;

private:
    struct Entry {
        Cell cell;
        std::int64_t stamp;
        Clock::time_point deadline;
        bool scanned;
    };
    mutable std::mutex mutex_;
    std::deque<Entry> entries_;
};

// A message stamp in nanoseconds.
template <typename Time>
std::int64_t stamp_nanoseconds(const Time& t) {
    return static_cast<std::int64_t>(t.sec) * 1000000000 + static_cast<std::int64_t>(t.nanosec);
}

}  // namespace telemetry
