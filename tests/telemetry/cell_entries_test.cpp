#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "telemetry/cell_entries.h"

using telemetry::Cell;
using telemetry::CellEntries;
using namespace std::chrono_literals;

namespace {

using Clock = CellEntries::Clock;

// Beams whose front range tells which scan they came from.
telemetry::BeamRanges beams_of(double front) {
    telemetry::BeamRanges b;
    b.f = front;
    return b;
}

std::vector<Cell> cells_of(const std::vector<telemetry::CellEntry>& entries) {
    std::vector<Cell> cells;
    for (const auto& e : entries) cells.push_back(e.cell);
    return cells;
}

// One step of what the spin thread and the GUI thread see, in order.
struct Step {
    enum Kind { odometry, scan, take } kind;
    Cell cell{};                // odometry: the cell entered
    std::int64_t stamp = 0;     // odometry and scan
    Clock::duration at{};       // time since the start
    std::vector<Cell> taken{};  // take: what may be shown
};

Step odom(Cell c, std::int64_t stamp, Clock::duration at = 0ms) {
    return {Step::odometry, c, stamp, at, {}};
}
Step scan(std::int64_t stamp) { return {Step::scan, {}, stamp, 0ms, {}}; }
Step take(Clock::duration at, std::vector<Cell> taken) {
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
        {"a scan of another clock, far behind, counts once it comes after the odometry",
         {odom({7, 7}, 500000000000), take(1ms, {}), scan(3000000000), take(2ms, {{7, 7}})}},
        {"a newer cell never overtakes one still waiting",
         {odom({3, 3}, 5000), odom({0, 0}, 10, 1ms), scan(20), take(2ms, {}),
          take(CellEntries::longest_wait, {{3, 3}, {0, 0}})}},
    };
    for (const auto& c : cases) {
        CellEntries entries;
        const auto start = Clock::now();
        std::uint64_t last = 0;
        int step = 0;
        for (const Step& s : c.steps) {
            ++step;
            switch (s.kind) {
                case Step::odometry:
                    last = entries.entered({s.cell, 0.0, 0.0, {}}, s.stamp, start + s.at).number;
                    break;
                case Step::scan:
                    entries.scanned(s.stamp, beams_of(0.5));
                    break;
                case Step::take:
                    // The events of every entry have been raised.
                    EXPECT_EQ(cells_of(entries.take_ready(start + s.at, last)), s.taken)
                        << c.name << ", step " << step;
                    break;
            }
        }
    }
}

TEST(CellEntries, EachEntryKeepsItsOwnTimeHeadingAndScan) {
    CellEntries entries;
    const auto now = Clock::now();
    // A busy window: four cells entered, with scans between them, before it takes any.
    std::vector<telemetry::CellEntry> entered;
    entered.push_back(
        entries.entered({{0, 1}, 4.7, 10.00, beams_of(9)}, 100, now));  // a given scan is ignored
    entries.scanned(120, beams_of(0.1));
    entered.push_back(entries.entered({{0, 2}, 3.1, 10.36, {}}, 460, now));
    entries.scanned(470, beams_of(0.2));
    entries.scanned(480, beams_of(0.3));  // the first scan at the new pose counts
    entered.push_back(entries.entered({{1, 2}, 1.6, 10.72, {}}, 820, now));
    entries.scanned(810, beams_of(0.4));  // taken before that odometry
    entries.scanned(830, beams_of(0.5));
    entered.push_back(entries.entered({{1, 3}, 0.2, 11.08, {}}, 1180, now));

    // What the events get at once: the entry as it came, numbered in order, without a scan.
    for (std::size_t i = 0; i < entered.size(); ++i) {
        EXPECT_EQ(entered[i].number, i + 1);
        EXPECT_FALSE(entered[i].beams) << i;
    }
    EXPECT_EQ(entered[2].at, 10.72);
    EXPECT_EQ(entered[2].cell, Cell({1, 2}));

    const auto shown = entries.take_ready(now, 4);
    ASSERT_EQ(shown.size(), 3u);  // (1, 3) waits for its scan
    const double yaws[] = {4.7, 3.1, 1.6};
    const double fronts[] = {0.1, 0.2, 0.5};
    const double times[] = {10.00, 10.36, 10.72};
    for (std::size_t i = 0; i < shown.size(); ++i) {
        EXPECT_EQ(shown[i].yaw, yaws[i]) << i;
        ASSERT_TRUE(shown[i].beams) << i;
        EXPECT_EQ(shown[i].beams->f, fronts[i]) << i;
        EXPECT_EQ(shown[i].at, times[i]) << i;
    }
    const auto rest = entries.take_ready(now + CellEntries::longest_wait, 4);
    ASSERT_EQ(cells_of(rest), std::vector<Cell>({{1, 3}}));
    EXPECT_FALSE(rest[0].beams);  // no scan of its own: the wait ended
    EXPECT_EQ(rest[0].yaw, 0.2);
}

TEST(CellEntries, TellsWhenAScanReleasesAndWhenTheWaitEnds) {
    CellEntries entries;
    EXPECT_FALSE(entries.scanned(5, beams_of(1)));
    EXPECT_FALSE(entries.next_deadline());
    const auto now = Clock::now();
    entries.entered({{1, 2}, 0.0, 0.0, {}}, 100, now);
    entries.entered({{1, 3}, 0.0, 0.0, {}}, 200, now + 10ms);
    EXPECT_EQ(entries.next_deadline(), now + CellEntries::longest_wait);
    EXPECT_FALSE(entries.scanned(99, beams_of(1)));
    EXPECT_TRUE(entries.scanned(150, beams_of(1)));  // the first only
    EXPECT_FALSE(entries.scanned(160, beams_of(1)));
    // Not before its events have been raised, even when its wait is over.
    EXPECT_TRUE(entries.take_ready(now, 0).empty());
    EXPECT_TRUE(entries.take_ready(now + CellEntries::longest_wait, 0).empty());
    EXPECT_EQ(cells_of(entries.take_ready(now, 1)), std::vector<Cell>({{1, 2}}));
    EXPECT_EQ(entries.next_deadline(), now + 10ms + CellEntries::longest_wait);
    EXPECT_TRUE(entries.scanned(200, beams_of(1)));
    EXPECT_TRUE(entries.take_ready(now, 1).empty());  // its scan came, its events did not
    EXPECT_EQ(cells_of(entries.take_ready(now, 2)), std::vector<Cell>({{1, 3}}));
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
