#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "telemetry/cell_entries.h"

using telemetry::Cell;
using telemetry::CellEntries;
using namespace std::chrono_literals;

namespace {

// One step of what the spin thread and the GUI thread see, in order.
struct Step {
    enum Kind { odometry, scan, take } kind;
    Cell cell{};                        // odometry: the cell entered
    std::int64_t stamp = 0;             // odometry and scan
    CellEntries::Clock::duration at{};  // time since the start
    std::vector<Cell> taken{};          // take: what may be reported
};

Step odom(Cell c, std::int64_t stamp, CellEntries::Clock::duration at = 0ms) {
    return {Step::odometry, c, stamp, at, {}};
}
Step scan(std::int64_t stamp) { return {Step::scan, {}, stamp, 0ms, {}}; }
Step take(CellEntries::Clock::duration at, std::vector<Cell> taken) {
    return {Step::take, {}, 0, at, std::move(taken)};
}

TEST(CellEntries, EachCellWaitsForAScanAtTheNewPose) {
    const struct {
        const char* name;
        std::vector<Step> steps;
    } cases[] = {
        {"a scan after the odometry lets the cell go",
         {odom({7, 7}, 100), take(1ms, {}), scan(100), take(2ms, {{7, 7}}), take(3ms, {})}},
        {"a scan received late but taken before the odometry keeps it waiting",
         {odom({7, 7}, 100), scan(90), take(5ms, {}), scan(150), take(6ms, {{7, 7}})}},
        {"without a scan the cell goes when the wait is over",
         {odom({0, 1}, 100), take(CellEntries::longest_wait - 1ms, {}),
          take(CellEntries::longest_wait, {{0, 1}})}},
        {"a scan before the odometry counts for nothing",
         {scan(100), odom({0, 1}, 100), take(1ms, {}), scan(120), take(2ms, {{0, 1}})}},
        {"respawns one after another, each with its own scan",
         {odom({0, 1}, 100), scan(110), odom({7, 7}, 2000), take(1ms, {{0, 1}}), scan(1500),
          take(2ms, {}), scan(2010), odom({8, 8}, 4000), scan(4000), take(3ms, {{7, 7}, {8, 8}})}},
        {"two cells crossed between two scans go together, in order",
         {odom({6, 6}, 100), odom({7, 6}, 120), odom({7, 7}, 140), take(1ms, {}), scan(150),
          take(2ms, {{6, 6}, {7, 6}, {7, 7}})}},
        {"a newer cell never overtakes one still waiting",
         {odom({3, 3}, 5000), odom({0, 0}, 10, 1ms), scan(20), take(2ms, {}),
          take(CellEntries::longest_wait, {{3, 3}, {0, 0}})}},
    };
    for (const auto& c : cases) {
        CellEntries entries;
        const auto start = CellEntries::Clock::now();
        int step = 0;
        for (const Step& s : c.steps) {
            ++step;
            switch (s.kind) {
                case Step::odometry:
                    entries.entered(s.cell, s.stamp, start + s.at);
                    break;
                case Step::scan:
                    entries.scanned(s.stamp);
                    break;
                case Step::take:
                    EXPECT_EQ(entries.take_ready(start + s.at), s.taken)
                        << c.name << ", step " << step;
                    break;
            }
        }
    }
}

TEST(CellEntries, TellsWhenAScanReleasesAndWhenTheWaitEnds) {
    CellEntries entries;
    EXPECT_FALSE(entries.scanned(5));
    EXPECT_FALSE(entries.next_deadline());
    const auto now = CellEntries::Clock::now();
    entries.entered({1, 2}, 100, now);
    entries.entered({1, 3}, 200, now + 10ms);
    EXPECT_EQ(entries.next_deadline(), now + CellEntries::longest_wait);
    EXPECT_FALSE(entries.scanned(99));
    EXPECT_TRUE(entries.scanned(150));  // the first only
    EXPECT_FALSE(entries.scanned(160));
    EXPECT_EQ(entries.take_ready(now), std::vector<Cell>({{1, 2}}));
    EXPECT_EQ(entries.next_deadline(), now + 10ms + CellEntries::longest_wait);
    EXPECT_TRUE(entries.scanned(200));
    EXPECT_EQ(entries.take_ready(now), std::vector<Cell>({{1, 3}}));
    EXPECT_FALSE(entries.next_deadline());
}

TEST(CellEntries, StampsInNanoseconds) {
    struct Time {
        std::int32_t sec;
        std::uint32_t nanosec;
    };
    EXPECT_EQ(telemetry::stamp_nanoseconds(Time{0, 0}), 0);
    EXPECT_EQ(telemetry::stamp_nanoseconds(Time{3, 250}), 3000000250);
    EXPECT_EQ(telemetry::stamp_nanoseconds(Time{2147483647, 999999999}), 2147483647999999999);
}

}  // namespace
