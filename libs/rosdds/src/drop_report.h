#pragma once

// The report on standard error of samples that a subscription dropped: its first drop at once,
// then at most one line a second with the count since the last line.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

namespace rosdds {
namespace detail {

class DropReport {
public:
    using Clock = std::chrono::steady_clock;

    // Counts one drop; the line to write now, if one is due.
    std::optional<std::string> drop(const std::string& topic, const std::string& reason,
                                    Clock::time_point now = Clock::now()) {
        ++unreported_;
        if (last_ && now - *last_ < std::chrono::seconds(1)) return std::nullopt;
        const std::uint64_t count = unreported_;
        unreported_ = 0;
        last_ = now;
        return "dropped " + std::to_string(count) + (count == 1 ? " message" : " messages") +
               " on " + topic + " (the last: " + reason + ")";
    }

private:
    std::uint64_t unreported_ = 0;
    std::optional<Clock::time_point> last_;
};

}  // namespace detail
}  // namespace rosdds
