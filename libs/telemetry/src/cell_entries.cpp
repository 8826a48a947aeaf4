#include "telemetry/cell_entries.h"

namespace telemetry {

void CellEntries::entered(const Cell& cell, std::int64_t stamp, Clock::time_point now) {
    std::lock_guard<std::mutex> lock(mutex_);
    entries_.push_back({cell, stamp, now + longest_wait, false});
}

bool CellEntries::scanned(std::int64_t stamp) {
    std::lock_guard<std::mutex> lock(mutex_);
    bool released = false;
    for (Entry& e : entries_) {
        if (e.scanned || stamp < e.stamp) continue;
        e.scanned = true;
        released = true;
    }
    return released;
}

std::vector<Cell> CellEntries::take_ready(Clock::time_point now) {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<Cell> ready;
    while (!entries_.empty() && (entries_.front().scanned || now >= entries_.front().deadline)) {
        ready.push_back(entries_.front().cell);
        entries_.pop_front();
    }
    return ready;
}

std::optional<CellEntries::Clock::time_point> CellEntries::next_deadline() const {
    std::lock_guard<std::mutex> lock(mutex_);
    if (entries_.empty()) return std::nullopt;
    return entries_.front().deadline;
}

}  // namespace telemetry
