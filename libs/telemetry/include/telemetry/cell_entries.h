#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <vector>

#include "telemetry/cell.h"
#include "telemetry/robot_readings.h"

namespace telemetry {

// One cell that the robot entered, as the odometry message that entered it gave it.
struct CellEntry {
    Cell cell;
    double yaw = 0.0;  // the shifted yaw of that message
    double at = 0.0;   // when the station received it, in seconds of the caller's clock
    // The first scan taken at the new pose; none when the wait for it ended without one.
    std::optional<BeamRanges> beams;
    std::uint64_t number = 0;  // 1 for the first entry, then 2, 3, ...
};

// The cells that the robot enters, each paired with a laser scan taken at its new pose, for
// its walls. Odometry comes more often than scans, so after a respawn it reports the new cell
// while the latest scan still shows the old one's walls. The spin thread adds entries and
// scans; the GUI thread takes them in the order they came.
class CellEntries {
public:
    using Clock = std::chrono::steady_clock;
    // Longest wait for that scan: one scan period of the robot's 20 Hz laser and a margin.
    static constexpr Clock::duration longest_wait = std::chrono::milliseconds(50 + 150);
    // A scan stamped this much before the odometry is taken by another clock: then only
    // the order of arrival tells, and a scan after the entry counts.
    static constexpr std::int64_t other_clock_ns = std::int64_t(10) * 1000000000;

    // The robot entered a cell by an odometry message stamped `stamp` (nanoseconds),
    // received at `now`. Returns the entry with its number.
    CellEntry entered(const CellEntry& entry, std::int64_t stamp, Clock::time_point now);
    // A scan stamped `stamp` with these beams arrived after the entries added so far; it is
    // taken at the new pose of those that are not stamped later (or stamped by another
    // clock), and gives the walls of those still without a scan. True when that let an
    // entry go.
    bool scanned(std::int64_t stamp, const BeamRanges& beams);
    // The entries whose walls may be shown now, oldest first, each once: those numbered up
    // to `last` that have their scan or have waited `longest_wait`. An entry never goes
    // before an older one.
    std::vector<CellEntry> take_ready(Clock::time_point now, std::uint64_t last);
    // When the wait of the oldest held entry ends; nothing when none is held.
    std::optional<Clock::time_point> next_deadline() const;

private:
    struct Held {
        CellEntry entry;
        std::int64_t stamp;
        Clock::time_point deadline;
    };
    mutable std::mutex mutex_;
    std::deque<Held> held_;
    std::uint64_t count_ = 0;
};

// A message stamp in nanoseconds.
template <typename Time>
std::int64_t stamp_nanoseconds(const Time& t) {
    return static_cast<std::int64_t>(t.sec) * 1000000000 + static_cast<std::int64_t>(t.nanosec);
}

}  // namespace telemetry
