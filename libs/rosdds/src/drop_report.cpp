/*
 * Rate-limits the lines reporting dropped samples of one topic: the first drop yields a line at
 * once, and later ones are counted and folded into at most one line per interval. due() hands out
 * a held count once the interval has passed, and rest() flushes whatever is left regardless of
 * time.
 */
#include "rosdds/drop_report.h"

#include <utility>

namespace rosdds {

DropReport::DropReport(std::string topic, std::string kind)
    : topic_(std::move(topic)), kind_(std::move(kind)) {}

std::optional<std::string> DropReport::drop(const std::string& reason, Clock::time_point now) {
    last_reason_ = reason;
    ++held_;
    if (last_line_ && now - *last_line_ < interval) return std::nullopt;
    last_line_ = now;
    return line(held_);
}

std::optional<std::string> DropReport::due(Clock::time_point now) {
    if (held_ == 0 || (last_line_ && now - *last_line_ < interval)) return std::nullopt;
    last_line_ = now;
    return line(held_);
}

std::optional<std::string> DropReport::rest() {
    if (held_ == 0) return std::nullopt;
    return line(held_);
}

std::optional<DropReport::Clock::time_point> DropReport::due_at() const {
    if (held_ == 0) return std::nullopt;
    // With no line written yet, the zero time point is returned, which any clock reading is
    // already past.
    return last_line_ ? *last_line_ + interval : Clock::time_point{};
}

std::string DropReport::line(std::uint64_t count) {
    // Resetting the count here means that each caller handing out a line also starts the next
    // count from zero.
    held_ = 0;
    return "dropped " + std::to_string(count) + " " + (kind_.empty() ? "" : kind_ + " ") +
           (count == 1 ? "message" : "messages") + " on " + topic_ + " (the last: " + last_reason_ +
           ")";
}

}  // namespace rosdds
