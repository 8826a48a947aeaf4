/*
 * Holds cell entries in arrival order until a laser scan can be attached, then hands them out
 * oldest first. entered numbers and queues each entry with a deadline. scanned gives the scan's
 * beams to every held entry still lacking them. take_ready releases entries from the front. One
 * mutex guards all of it.
 */
#include "telemetry/cell_entries.h"

namespace telemetry {

CellEntry CellEntries::entered(const CellEntry& entry, std::int64_t stamp, Clock::time_point now) {
    std::lock_guard<std::mutex> lock(mutex_);
    Held held{entry, stamp, now + longest_wait};
    // Beams passed in by the caller are dropped, so only a scan given to scanned fills them.
    held.entry.beams.reset();
    held.entry.number = ++count_;
    held_.push_back(held);
    return held.entry;
}

bool CellEntries::scanned(std::int64_t stamp, const BeamRanges& beams) {
    std::lock_guard<std::mutex> lock(mutex_);
    bool released = false;
    for (Held& h : held_) {
        // A scan stamped before the entry is skipped only when the gap is under other_clock_ns; a
        // larger gap is treated like a later scan and fills the entry.
        const bool before_entry = stamp < h.stamp && h.stamp - stamp < other_clock_ns;
        if (h.entry.beams || before_entry) continue;
        h.entry.beams = beams;
        released = true;
    }
    return released;
}

std::vector<CellEntry> CellEntries::take_ready(Clock::time_point now, std::uint64_t last) {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<CellEntry> ready;
    while (!held_.empty()) {
        const Held& h = held_.front();
        // Stops at the first entry numbered above last, or still without beams before its
        // deadline, so entries leave strictly in order even when later ones are ready.
        if (h.entry.number > last || (!h.entry.beams && now < h.deadline)) break;
        ready.push_back(h.entry);
        held_.pop_front();
    }
    return ready;
}

std::optional<CellEntries::Clock::time_point> CellEntries::next_deadline() const {
    std::lock_guard<std::mutex> lock(mutex_);
    if (held_.empty()) return std::nullopt;
    return held_.front().deadline;
}

}  // namespace telemetry
