#pragma once

// Lines on standard error that may come in floods: the first of a kind at once, then at most
// one a second, with the count of those held back since the last one written.

#include <chrono>
#include <cstdint>
#include <optional>

namespace rosdds {
namespace detail {

using LogClock = std::chrono::steady_clock;

// The limit of one kind of line.
class LineLimit {
public:
    // Counts one line; when it is to be written now, the count of lines held back before it.
    std::optional<std::uint64_t> due(LogClock::time_point now) {
        if (last_ && now - *last_ < std::chrono::seconds(1)) {
            ++held_;
            return std::nullopt;
        }
        const std::uint64_t held = held_;
        held_ = 0;
        last_ = now;
        return held;
    }

private:
    std::uint64_t held_ = 0;
    std::optional<LogClock::time_point> last_;
};

}  // namespace detail
}  // namespace rosdds
