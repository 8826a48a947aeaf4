#pragma once

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "contest/score_record.h"

namespace contest {

// The contest clock and the contest values, over clock readings in seconds (never tick
// counts). The window drives it: start events, ticks of its 10 ms timer, Stop, touches and
// goal events; it starts and stops its own timers as the results say and shows the values.
// A start or goal event carries the reading at which the robot entered its cell, so that the
// times do not depend on when the window gets to handle it. The times always agree: the
// maze time is never above the total time, and a goal's run time ends at the goal's total
// time (maze time + run time = total time at the goal).
class ContestClock {
public:
    using Now = std::function<double()>;

    // armed: waits for the first start event in contest mode; timing: the total time runs;
    // stopped: by Stop or a limit, until reset().
    enum class State { armed, timing, stopped };

    // `now` times the contest (a steady clock by default); `wall` gives the run identifiers
    // (the wall clock by default, or `now` when only that is given).
    explicit ContestClock(Now now = {}, Now wall = {});

    // A reading of the clock that times the contest; callable from any thread.
    double now() const { return now_(); }

    // Back to the initial values: armed, all times, scores and touches 0, no scores, run
    // identifier "0", run time counted.
    void reset();

    // Start button: a new run identifier from the clock.
    const std::string& start_run();

    struct StartEventResult {
        bool clock_started = false;  // start the 10 ms timer
        bool maze_stamped = false;   // show the new maze time
    };
    // A start event with its flag, at the reading `at`. In contest mode the first one starts
    // the clock; while it times, one with a non-zero flag stamps the maze time, starts the run
    // time and brings a total time that lags behind up to the maze time. A start after the
    // contest's end (the clock stopped, or `at` beyond the limit) starts no run. Outside
    // contest mode nothing changes.
    StartEventResult start_event(int flag, bool contest_mode, double at, int totaltime_limit);

    struct TickResult {
        bool limit_exceeded = false;  // the clock has stopped: stop the timers, show the box
        bool run_time_updated = false;
    };
    // One tick while timing: the total time; beyond the limit (strictly) the clock stops and
    // the run time stays; otherwise the run time while it is counted. Does nothing unless
    // timing.
    TickResult tick(int totaltime_limit);

    // Stop: timing becomes stopped; armed stays armed.
    void stop();

    // One touch; true when the count now equals the limit exactly: the clock has stopped
    // (an armed clock stays armed) and the message is due.
    bool touch(int touch_limit);

    // A goal event at the reading `at`: the run time stops counting, the run is scored from
    // the maze time, the run time and the touches; the score joins the list and the best
    // score is the smallest so far. Returns the score. Within the contest (timing, `at` not
    // beyond the limit) the total time is that of `at`, and so is the run time while it is
    // counted; otherwise both keep the values of the last tick.
    double goal(int reward, double at, int totaltime_limit);

    State state() const { return state_; }
    double total_time() const { return total_time_; }
    double maze_time() const { return maze_time_; }
    double run_time() const { return run_time_; }
    bool run_time_counted() const { return run_time_counted_; }
    double current_score() const { return current_score_; }
    double best_score() const { return best_score_; }
    int touches() const { return touches_; }
    const std::vector<double>& scores() const { return scores_; }
    const std::string& run_id() const { return run_id_; }

    // The values of a score record, with the four scoring points as they are now.
    ScoreValues score_values(const std::array<ScorePoint, 4>& points) const;

private:
    // `at` lies in the timed contest: the clock runs and the limit has not passed.
    bool within_contest(double at, int totaltime_limit) const;

    Now now_;
    Now wall_;
    State state_ = State::armed;
    double record_ = 0;  // clock reading at which the clock started
    double total_time_ = 0;
    double maze_time_ = 0;
    double run_time_ = 0;
    bool run_time_counted_ = true;
    double run_record_ = 0;  // clock reading at which the current run started
    double current_score_ = 0;
    double best_score_ = 0;
    int touches_ = 0;
    std::vector<double> scores_;
    std::string run_id_ = "0";
};

}  // namespace contest
