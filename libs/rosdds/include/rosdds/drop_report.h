#pragma once

// The lines that report the samples dropped on one topic, for drops that may come in floods:
// the first at once, then at most one line a second, each with the count of the drops since
// the line before. The drops held back meanwhile are not lost: due() gives their line once
// that second is over (a burst that has ended: call it on a timer), and rest() at the end.
// Not thread-safe: its owner serialises the calls.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

namespace rosdds {

class DropReport {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr Clock::duration interval = std::chrono::seconds(1);

    // `kind`: a word that says which messages ("unusable"), or empty.
    explicit DropReport(std::string topic, std::string kind = {});

    // Counts one drop; the line to write now, if one is due.
    std::optional<std::string> drop(const std::string& reason,
                                    Clock::time_point now = Clock::now());
    // The line of the drops held back, once `interval` has passed since the last line.
    std::optional<std::string> due(Clock::time_point now = Clock::now());
    // The line of the drops held back, whenever: at the end.
    std::optional<std::string> rest();
    // When due() has a line to give; nothing while no drop is held back.
    std::optional<Clock::time_point> due_at() const;

private:
    std::string line(std::uint64_t count);

    std::string topic_;
    std::string kind_;
    std::string last_reason_;
    std::uint64_t held_ = 0;
    std::optional<Clock::time_point> last_line_;
};

}  // namespace rosdds
