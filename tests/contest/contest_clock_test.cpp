#include <gtest/gtest.h>

#include <memory>

#include "contest/contest_clock.h"
#include "contest/contest_rules.h"

using contest::ContestClock;
using State = contest::ContestClock::State;

namespace {

// A clock whose readings the test sets.
class ContestClockTest : public ::testing::Test {
protected:
    std::shared_ptr<double> now = std::make_shared<double>(1000.0);
    ContestClock clock{[t = now] { return *t; }};
    void at(double t) { *now = t; }
    // Events handled as they happen: at the clock's reading, with the default limit.
    ContestClock::StartEventResult start(int flag, bool contest_mode = true) {
        return clock.start_event(flag, contest_mode, *now, 600);
    }
    double goal(int reward = 5) { return clock.goal(reward, *now, 600); }
};

TEST_F(ContestClockTest, FirstStartEventInContestModeStartsClockAndRun) {
    const auto r = start(1);
    EXPECT_TRUE(r.clock_started);
    EXPECT_TRUE(r.maze_stamped);
    EXPECT_EQ(clock.state(), State::timing);
    EXPECT_EQ(clock.maze_time(), 0.0);
    at(1012.5);
    const auto t = clock.tick(600);
    EXPECT_FALSE(t.limit_exceeded);
    EXPECT_TRUE(t.run_time_updated);
    EXPECT_EQ(clock.total_time(), 12.5);
    EXPECT_EQ(clock.run_time(), 12.5);
}

TEST_F(ContestClockTest, StartEventsOutsideContestModeChangeNothing) {
    const auto r = start(1, false);
    EXPECT_FALSE(r.clock_started || r.maze_stamped);
    EXPECT_EQ(clock.state(), State::armed);
    at(1010);
    EXPECT_FALSE(clock.tick(600).run_time_updated);  // armed: no tick counts
    EXPECT_EQ(clock.total_time(), 0.0);
}

TEST_F(ContestClockTest, FlagOneStampsMazeTimeAndRestartsTheRunFlagZeroDoesNot) {
    start(1);
    at(1020);
    clock.tick(600);
    EXPECT_FALSE(start(0).maze_stamped);  // every second entry
    at(1030);
    clock.tick(600);
    EXPECT_EQ(clock.run_time(), 30.0);
    goal(5);
    at(1040);
    const auto r = start(1);
    EXPECT_FALSE(r.clock_started);
    EXPECT_TRUE(r.maze_stamped);
    EXPECT_EQ(clock.maze_time(), 40.0);
    EXPECT_TRUE(clock.run_time_counted());
    at(1043);
    clock.tick(600);
    EXPECT_EQ(clock.run_time(), 3.0);
    EXPECT_EQ(clock.total_time(), 43.0);
}

TEST_F(ContestClockTest, TimeLimitStopsOnlyBeyondTheLimit) {
    start(1);
    at(1599);
    clock.tick(600);
    at(1600);  // exactly the limit: goes on
    EXPECT_FALSE(clock.tick(600).limit_exceeded);
    EXPECT_EQ(clock.run_time(), 600.0);
    at(1600.01);
    const auto t = clock.tick(600);
    EXPECT_TRUE(t.limit_exceeded);
    EXPECT_FALSE(t.run_time_updated);
    EXPECT_EQ(clock.state(), State::stopped);
    EXPECT_EQ(clock.run_time(), 600.0);  // the run time keeps the tick before
    at(1700);
    EXPECT_FALSE(clock.tick(600).limit_exceeded);  // stopped: ticks do nothing
    EXPECT_EQ(clock.total_time(), 1600.01 - 1000.0);
}

TEST_F(ContestClockTest, LoweredLimitStopsAtTheNextTick) {
    start(1);
    at(1400);
    EXPECT_FALSE(clock.tick(600).limit_exceeded);
    EXPECT_TRUE(clock.tick(300).limit_exceeded);
}

TEST_F(ContestClockTest, StopKeepsAnArmedClockArmed) {
    clock.stop();
    EXPECT_EQ(clock.state(), State::armed);
    EXPECT_TRUE(start(1).clock_started);
    clock.stop();
    EXPECT_EQ(clock.state(), State::stopped);
    // a stopped clock is not restarted by start events, nor is a run started after it
    at(1050);
    const auto r = start(1);
    EXPECT_FALSE(r.clock_started);
    EXPECT_FALSE(r.maze_stamped);
    EXPECT_EQ(clock.maze_time(), 0.0);
    clock.reset();
    EXPECT_EQ(clock.state(), State::armed);
}

TEST_F(ContestClockTest, TouchLimitActsOnlyWhenTheCountEqualsIt) {
    start(1);
    EXPECT_FALSE(clock.touch(3));
    EXPECT_FALSE(clock.touch(3));
    EXPECT_EQ(clock.state(), State::timing);
    EXPECT_TRUE(clock.touch(3));
    EXPECT_EQ(clock.state(), State::stopped);
    EXPECT_FALSE(clock.touch(3));  // beyond the limit: nothing
    EXPECT_EQ(clock.touches(), 4);
    EXPECT_FALSE(clock.touch(2));  // lowered below the count: never again
    EXPECT_TRUE(clock.touch(6));   // raised: stops when the count reaches it
}

TEST_F(ContestClockTest, TouchLimitWhileArmedKeepsTheClockArmed) {
    EXPECT_TRUE(clock.touch(1));
    EXPECT_EQ(clock.state(), State::armed);
    EXPECT_TRUE(start(1).clock_started);
}

TEST_F(ContestClockTest, GoalScoresKeepsEveryScoreAndTheBest) {
    // right after a reset: everything 0, the score is minus the reward
    EXPECT_EQ(goal(5), -5.0);
    EXPECT_EQ(clock.best_score(), -5.0);
    clock.reset();
    at(940);  // the clock starts 60 s before the run
    start(1);
    at(1000);
    start(0);
    start(1);
    at(1010);
    clock.tick(600);
    const double score = contest::run_score(60, 10, 0, 5);  // maze time 60, run time 10
    EXPECT_DOUBLE_EQ(goal(5), score);
    EXPECT_FALSE(clock.run_time_counted());
    at(1020);
    clock.tick(600);
    EXPECT_EQ(clock.run_time(), 10.0);  // no longer counted
    EXPECT_DOUBLE_EQ(goal(5), score);   // a second goal cell: the same score again
    clock.touch(3);
    clock.touch(3);
    const double touched = contest::run_score(60, 10, 2, 5);
    EXPECT_DOUBLE_EQ(goal(5), touched);
    EXPECT_EQ(clock.scores(), (std::vector<double>{score, score, touched}));
    EXPECT_DOUBLE_EQ(clock.best_score(), score);
    EXPECT_DOUBLE_EQ(clock.current_score(), touched);
}

// Start and goal events handled after the robot entered the cell, and after ticks in
// between, are timed at the entry.
TEST_F(ContestClockTest, EventsAreTimedWhenTheRobotEnteredTheCell) {
    at(1000.5);
    EXPECT_TRUE(clock.start_event(1, true, 1000.25, 600).clock_started);
    EXPECT_EQ(clock.maze_time(), 0.0);
    at(1003.5);
    clock.tick(600);
    EXPECT_EQ(clock.total_time(), 3.25);
    EXPECT_EQ(clock.run_time(), 3.25);
    EXPECT_EQ(clock.goal(5, 1003.25, 600), contest::run_score(0, 3.0, 0, 5));  // not 3.25
    EXPECT_EQ(clock.run_time(), 3.0);
    EXPECT_EQ(clock.total_time(), 3.0);
    EXPECT_EQ(clock.goal(5, 1003.75, 600), contest::run_score(0, 3.0, 0, 5));  // a second goal
    EXPECT_EQ(clock.total_time(), 3.5);
    at(1011);
    clock.tick(600);
    EXPECT_FALSE(clock.start_event(0, true, 1010.0, 600).maze_stamped);
    EXPECT_TRUE(clock.start_event(1, true, 1010.75, 600).maze_stamped);
    EXPECT_EQ(clock.maze_time(), 10.5);
    EXPECT_EQ(clock.total_time(), 10.75);  // the later tick's: not below the maze time
    at(1012);
    clock.tick(600);
    EXPECT_EQ(clock.run_time(), 1.25);
    clock.stop();  // a stopped clock keeps the times of its last tick
    EXPECT_DOUBLE_EQ(clock.goal(5, 1011.5, 600), contest::run_score(10.5, 1.25, 0, 5));
    EXPECT_EQ(clock.total_time(), 11.75);
    // Outside contest mode an event with its time changes nothing.
    clock.reset();
    EXPECT_FALSE(clock.start_event(1, false, 1020.0, 600).clock_started);
    EXPECT_EQ(clock.state(), State::armed);
    EXPECT_EQ(clock.goal(5, 1021.0, 600), -5.0);
    EXPECT_EQ(clock.total_time(), 0.0);
}

// The times of a goal are all taken at its entry, whether the last tick came before it or
// after it: maze time + run time = total time, and no run is longer than the contest. A start
// entry after the last tick brings the total time up to the maze time.
TEST_F(ContestClockTest, TimesAgreeAtEveryEvent) {
    at(1000.0);
    start(1);
    const struct {
        const char* name;
        double tick;   // the last tick before the window handles the entry
        double entry;  // when the robot entered the cell
        bool goal;
        double total, maze, run;  // since the clock started at 1000
    } steps[] = {
        {"goal after the last tick", 1093.010, 1093.017, true, 93.017, 0.0, 93.017},
        {"start after the last tick", 1100.010, 1100.013, false, 100.013, 100.013, 93.017},
        {"goal before the last tick", 1150.020, 1150.015, true, 150.015, 100.013, 50.002},
        {"start before the last tick", 1160.020, 1160.018, false, 160.020, 160.018, 50.002},
        {"goal at a tick", 1170.010, 1170.010, true, 170.010, 160.018, 9.992},
    };
    for (const auto& step : steps) {
        at(step.tick);
        clock.tick(600);
        at(step.entry + 0.002);  // handled a little later, before the next tick
        if (step.goal) {
            clock.goal(5, step.entry, 600);
            EXPECT_DOUBLE_EQ(clock.maze_time() + clock.run_time(), clock.total_time()) << step.name;
        } else {
            EXPECT_TRUE(clock.start_event(1, true, step.entry, 600).maze_stamped) << step.name;
        }
        EXPECT_NEAR(clock.total_time(), step.total, 1e-9) << step.name;
        EXPECT_NEAR(clock.maze_time(), step.maze, 1e-9) << step.name;
        EXPECT_NEAR(clock.run_time(), step.run, 1e-9) << step.name;
        EXPECT_LE(clock.maze_time(), clock.total_time()) << step.name;
        EXPECT_LE(clock.run_time(), clock.total_time()) << step.name;
    }
}

// After the contest's end (Stop, a limit, or an entry beyond the time limit that the next tick
// has not seen yet) a start starts no run and a goal keeps the times of the last tick, so that
// no run reaches beyond the contest's end.
TEST_F(ContestClockTest, EventsAfterTheContestsEndKeepTheLastTick) {
    start(1);
    at(1599.995);
    clock.tick(600);
    EXPECT_FALSE(clock.start_event(1, true, 1600.002, 600).maze_stamped);  // beyond the limit
    EXPECT_TRUE(clock.run_time_counted());
    EXPECT_DOUBLE_EQ(clock.goal(5, 1600.004, 600), contest::run_score(0, 599.995, 0, 5));
    EXPECT_DOUBLE_EQ(clock.total_time(), 599.995);
    EXPECT_EQ(clock.maze_time(), 0.0);
    at(1600.005);
    EXPECT_TRUE(clock.tick(600).limit_exceeded);  // the next tick stops the clock

    // A run started before Stop, and a start after it.
    clock.reset();
    at(2000);
    start(1);
    at(2010);
    start(1);
    at(2020);
    clock.tick(600);
    clock.stop();
    at(2030);
    EXPECT_FALSE(start(1).maze_stamped);
    EXPECT_EQ(clock.maze_time(), 10.0);
    EXPECT_DOUBLE_EQ(goal(5), contest::run_score(10.0, 10.0, 0, 5));
    EXPECT_EQ(clock.total_time(), 20.0);
}

TEST(ContestClockReadings, SteadyForTimesWallClockForRunIdentifiers) {
    const ContestClock steady;
    const double before = contest::steady_clock_seconds();
    const double reading = steady.now();
    EXPECT_GE(reading, before);
    EXPECT_LE(reading, contest::steady_clock_seconds());
    ContestClock clock([] { return 5.0; }, [] { return 1765862400.625; });
    EXPECT_EQ(clock.now(), 5.0);
    EXPECT_EQ(clock.start_run(), "625");
}

TEST_F(ContestClockTest, RunIdentifierAndReset) {
    EXPECT_EQ(clock.run_id(), "0");
    at(1765862400.375);
    EXPECT_EQ(clock.start_run(), "375");
    EXPECT_EQ(clock.run_id(), "375");
    start(1);
    clock.touch(3);
    goal(5);
    clock.reset();
    EXPECT_EQ(clock.run_id(), "0");
    EXPECT_EQ(clock.touches(), 0);
    EXPECT_TRUE(clock.scores().empty());
    EXPECT_EQ(clock.current_score(), 0.0);
    EXPECT_EQ(clock.best_score(), 0.0);
    EXPECT_EQ(clock.maze_time(), 0.0);
    EXPECT_TRUE(clock.run_time_counted());
    EXPECT_EQ(clock.state(), State::armed);
}

TEST_F(ContestClockTest, ScoreValuesAreASnapshot) {
    at(1765862400.25);
    clock.start_run();
    start(1);
    at(1765862403.25);
    clock.tick(600);
    goal(5);
    const auto v = clock.score_values({{{3, 4, 1}, {0, 1, 0}, {0, 1, 0}, {8, 8, 1}}});
    EXPECT_EQ(v.run_id, "25");
    EXPECT_EQ(v.total_time, 3.0);
    EXPECT_EQ(v.run_time, 3.0);
    EXPECT_EQ(v.current_score, -2.0);
    EXPECT_EQ(v.best_score, -2.0);
    EXPECT_EQ(v.touch, 0);
    EXPECT_EQ(v.scores, (std::vector<double>{-2.0}));
    EXPECT_EQ(v.points[3].x, 8);
    EXPECT_EQ(v.points[0].flag, 1);
}

}  // namespace
