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
};

TEST_F(ContestClockTest, FirstStartEventInContestModeStartsClockAndRun) {
    const auto r = clock.start_event(1, true);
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
    const auto r = clock.start_event(1, false);
    EXPECT_FALSE(r.clock_started || r.maze_stamped);
    EXPECT_EQ(clock.state(), State::armed);
    at(1010);
    EXPECT_FALSE(clock.tick(600).run_time_updated);  // armed: no tick counts
    EXPECT_EQ(clock.total_time(), 0.0);
}

TEST_F(ContestClockTest, FlagOneStampsMazeTimeAndRestartsTheRunFlagZeroDoesNot) {
    clock.start_event(1, true);
    at(1020);
    clock.tick(600);
    EXPECT_FALSE(clock.start_event(0, true).maze_stamped);  // every second entry
    at(1030);
    clock.tick(600);
    EXPECT_EQ(clock.run_time(), 30.0);
    clock.goal(5);
    at(1040);
    const auto r = clock.start_event(1, true);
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
    clock.start_event(1, true);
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
    clock.start_event(1, true);
    at(1400);
    EXPECT_FALSE(clock.tick(600).limit_exceeded);
    EXPECT_TRUE(clock.tick(300).limit_exceeded);
}

TEST_F(ContestClockTest, StopKeepsAnArmedClockArmed) {
    clock.stop();
    EXPECT_EQ(clock.state(), State::armed);
    EXPECT_TRUE(clock.start_event(1, true).clock_started);
    clock.stop();
    EXPECT_EQ(clock.state(), State::stopped);
    // a stopped clock is not restarted by start events, but the run start is stamped
    at(1050);
    const auto r = clock.start_event(1, true);
    EXPECT_FALSE(r.clock_started);
    EXPECT_TRUE(r.maze_stamped);
    EXPECT_EQ(clock.maze_time(), 50.0);
    clock.reset();
    EXPECT_EQ(clock.state(), State::armed);
}

TEST_F(ContestClockTest, TouchLimitActsOnlyWhenTheCountEqualsIt) {
    clock.start_event(1, true);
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
    EXPECT_TRUE(clock.start_event(1, true).clock_started);
}

TEST_F(ContestClockTest, GoalScoresKeepsEveryScoreAndTheBest) {
    // right after a reset: everything 0, the score is minus the reward
    EXPECT_EQ(clock.goal(5), -5.0);
    EXPECT_EQ(clock.best_score(), -5.0);
    clock.reset();
    at(940);  // the clock starts 60 s before the run
    clock.start_event(1, true);
    at(1000);
    clock.start_event(0, true);
    clock.start_event(1, true);
    at(1010);
    clock.tick(600);
    EXPECT_DOUBLE_EQ(clock.goal(5), 7.0);  // 60 / 30 + 10 - 5
    EXPECT_FALSE(clock.run_time_counted());
    at(1020);
    clock.tick(600);
    EXPECT_EQ(clock.run_time(), 10.0);     // no longer counted
    EXPECT_DOUBLE_EQ(clock.goal(5), 7.0);  // a second goal cell: the same score again
    clock.touch(3);
    clock.touch(3);
    EXPECT_DOUBLE_EQ(clock.goal(5), 17.0);  // two touches
    EXPECT_EQ(clock.scores(), (std::vector<double>{7.0, 7.0, 17.0}));
    EXPECT_DOUBLE_EQ(clock.best_score(), 7.0);
    EXPECT_DOUBLE_EQ(clock.current_score(), 17.0);
}

// Start and goal events handled after the robot entered the cell, and after ticks in
// between, are timed at the entry.
TEST_F(ContestClockTest, EventsAreTimedWhenTheRobotEnteredTheCell) {
    at(1000.5);
    EXPECT_TRUE(clock.start_event(1, true, 1000.25).clock_started);
    EXPECT_EQ(clock.maze_time(), 0.0);
    at(1003.5);
    clock.tick(600);
    EXPECT_EQ(clock.total_time(), 3.25);
    EXPECT_EQ(clock.run_time(), 3.25);
    EXPECT_EQ(clock.goal(5, 1003.25), 3.0 - 5);  // not the 3.25 of the later tick
    EXPECT_EQ(clock.run_time(), 3.0);
    EXPECT_EQ(clock.goal(5, 1003.75), 3.0 - 5);  // a second goal cell
    at(1011);
    clock.tick(600);
    EXPECT_FALSE(clock.start_event(0, true, 1010.0).maze_stamped);
    EXPECT_TRUE(clock.start_event(1, true, 1010.75).maze_stamped);
    EXPECT_EQ(clock.maze_time(), 10.5);
    at(1012);
    clock.tick(600);
    EXPECT_EQ(clock.run_time(), 1.25);
    clock.stop();  // a stopped clock keeps the run time of its last tick
    EXPECT_DOUBLE_EQ(clock.goal(5, 1013.0), 10.5 / 30 + 1.25 - 5);
    // Outside contest mode an event with its time changes nothing.
    clock.reset();
    EXPECT_FALSE(clock.start_event(1, false, 1020.0).clock_started);
    EXPECT_EQ(clock.state(), State::armed);
    EXPECT_EQ(clock.goal(5, 1021.0), -5.0);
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
    clock.start_event(1, true);
    clock.touch(3);
    clock.goal(5);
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
    clock.start_event(1, true);
    at(1765862403.25);
    clock.tick(600);
    clock.goal(5);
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
