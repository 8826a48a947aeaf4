// A contest run timed from the cell entries as the window times it: odometry at 50 Hz, the
// laser at other rates and phases, stopping, or stamped by another clock, and a window that
// is sometimes busy. The run time, the maze time and the total time at each goal must be the
// times between the odometry messages that entered the cells, whatever the laser and the
// clock's ticks do.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <iterator>
#include <string>
#include <vector>

#include "contest/contest_clock.h"
#include "telemetry/cell_entries.h"
#include "telemetry/cell_events.h"
#include "telemetry/cell_report.h"

using telemetry::Cell;
using telemetry::CellEntries;

namespace {

struct Laser {
    int period_us;              // 0: no laser at all
    int phase_us;               // when the first scan is taken
    std::int64_t stamp_offset;  // added to its stamps (another clock), ns
    int stops_at_us;            // no scan after this time
};

struct Timed {
    double total_time;
    double maze_time;
    double run_time;
};

// The cells entered, one every 0.35 s or so: a run from the start line to the goal, a
// respawn, the start line twice (the second entry starts the next run) and the goal again.
const Cell path[] = {{0, 1}, {0, 2}, {0, 3}, {7, 6}, {7, 7}, {0, 0}, {0, 1},
                     {0, 2}, {0, 1}, {0, 2}, {7, 6}, {7, 7}, {7, 8}};
constexpr int odometry_period_us = 20000;  // 50 Hz
constexpr int tick_period_us = 10000;      // the contest clock
constexpr int latency_us = 1500;           // from a message's stamp to its arrival

int crossing_us(int k) { return 100000 + k * 350000 + (k * 7919) % 23000; }

struct Outcome {
    std::vector<double> entry_odometry;  // arrival of the odometry message of each entry
    std::vector<Timed> goals;            // what the clock gave at each goal event
    int shown = 0;                       // entries whose walls were shown
    double longest_show_wait = 0;        // seconds from an entry to its walls
};

// The spin thread's messages and the window's work, in time order; the window handles what
// came only every `busy_us` (0: at once).
Outcome simulate(const Laser& laser, int busy_us, int tick_phase_us) {
    Outcome run;
    double now = 0;
    contest::ContestClock clock([&now] { return now; });
    CellEntries entries;
    std::vector<telemetry::CellEntry> posted;  // entries whose events the window has to raise
    std::uint64_t raised = 0;
    const auto steady_start = CellEntries::Clock::now();
    int start_flag = telemetry::first_start_flag;
    std::size_t next_cell = 0;
    Cell cell{0, 0};
    int next_window_us = 0;

    const auto window = [&](int t_us) {
        for (const telemetry::CellEntry& e : posted) {
            const telemetry::CellReport report = telemetry::cell_report(e.cell, 0, {});
            if (telemetry::is_start_line(report)) {
                clock.start_event(telemetry::carried_start_flag(start_flag), true, e.at, 600);
                start_flag = telemetry::next_start_flag(start_flag);
            }
            if (telemetry::is_goal(report)) {
                clock.goal(5, e.at, 600);
                run.goals.push_back({clock.total_time(), clock.maze_time(), clock.run_time()});
            }
            raised = e.number;
        }
        posted.clear();
        for (const telemetry::CellEntry& e :
             entries.take_ready(steady_start + std::chrono::microseconds(t_us), raised)) {
            run.longest_show_wait = std::max(run.longest_show_wait, now - e.at);
            ++run.shown;
        }
    };

    const int end_us = crossing_us(static_cast<int>(std::size(path))) + 300000;
    for (int t = 0; t <= end_us; t += 100) {
        now = t / 1e6;
        if (t % odometry_period_us == latency_us) {
            while (next_cell < std::size(path) && crossing_us(int(next_cell)) <= t - latency_us)
                cell = path[next_cell++];
            if (run.entry_odometry.size() < next_cell) {  // this message entered a cell
                run.entry_odometry.push_back(now);
                posted.push_back(entries.entered({cell, 0.0, now, {}},
                                                 std::int64_t(t - latency_us) * 1000,
                                                 steady_start + std::chrono::microseconds(t)));
            }
        }
        if (laser.period_us > 0 && t <= laser.stops_at_us &&
            (t - latency_us - laser.phase_us) % laser.period_us == 0 && t >= latency_us) {
            const std::int64_t stamp = std::int64_t(t - latency_us) * 1000 + laser.stamp_offset;
            entries.scanned(stamp, {});
        }
        if (t >= next_window_us) {
            window(t);
            if ((t - tick_phase_us) % tick_period_us == 0 || busy_us > 0) clock.tick(600);
            next_window_us = t + busy_us;
        }
    }
    return run;
}

TEST(RunTiming, TimesAreThoseOfTheOdometryWhateverTheLaserDoes) {
    constexpr std::int64_t s = 1000000000;
    std::vector<std::pair<std::string, Laser>> lasers;
    for (const int hz : {5, 10, 20, 40}) {
        const int period = 1000000 / hz;
        for (const int quarter : {0, 1, 2, 3}) {
            const std::string name = std::to_string(hz) + " Hz, phase " + std::to_string(quarter);
            lasers.push_back({name, {period, period * quarter / 4, 0, 1 << 30}});
            lasers.push_back({name + ", stamps 1000 s ahead",
                              {period, period * quarter / 4, 1000 * s, 1 << 30}});
            lasers.push_back({name + ", stamps 1000 s behind",
                              {period, period * quarter / 4, -1000 * s, 1 << 30}});
        }
        lasers.push_back({std::to_string(hz) + " Hz, stopping after the first run",
                          {period, 3000, 0, crossing_us(5)}});
    }
    lasers.push_back({"no laser", {0, 0, 0, 0}});

    for (const auto& [name, laser] : lasers) {
        for (const int busy_us : {0, 30000}) {
            for (const int tick_phase_us : {0, 3000, 7000}) {
                const Outcome run = simulate(laser, busy_us, tick_phase_us);
                const std::string what = name + ", window busy " + std::to_string(busy_us) +
                                         " us, ticks at " + std::to_string(tick_phase_us);
                ASSERT_EQ(run.entry_odometry.size(), std::size(path)) << what;
                ASSERT_EQ(run.goals.size(), 3u) << what;  // (7, 7) twice, then (7, 8)
                const auto& odom = run.entry_odometry;
                // The clock starts at the first entry into the start line.
                const Timed wanted[] = {
                    {odom[4] - odom[0], 0.0, odom[4] - odom[0]},
                    {odom[11] - odom[0], odom[8] - odom[0], odom[11] - odom[8]},
                    {odom[12] - odom[0], odom[8] - odom[0], odom[11] - odom[8]}};
                for (int r = 0; r < 3; ++r) {
                    const Timed& got = run.goals[r];
                    const std::string goal = what + ", goal " + std::to_string(r);
                    EXPECT_NEAR(got.total_time, wanted[r].total_time, 1e-9) << goal;
                    EXPECT_NEAR(got.maze_time, wanted[r].maze_time, 1e-9) << goal;
                    EXPECT_NEAR(got.run_time, wanted[r].run_time, 1e-9) << goal;
                }
                // A goal cell after the goal: the run time no longer counts.
                EXPECT_EQ(run.goals[2].run_time, run.goals[1].run_time) << what;
                EXPECT_EQ(run.shown, int(std::size(path))) << what;
                EXPECT_LE(run.longest_show_wait, 0.200 + busy_us / 1e6 + 1e-6) << what;
            }
        }
    }
}

}  // namespace
