/*
 * Keeps one contest's timing and scores: the state goes from armed to timing to stopped, and reset
 * returns it to armed with every figure cleared. start_event starts the clock on the first event
 * in contest mode and stamps the maze time. tick refreshes the total and run times from now_ and
 * stops the clock once the total passes the limit. touch and goal count touches and score finished
 * runs. now_ supplies elapsed readings and wall_ supplies the readings that become run
 * identifiers.
 */
#include "contest/contest_clock.h"

#include <algorithm>

#include "contest/contest_rules.h"

namespace contest {

// Clock fallbacks: a lone `now` serves as both clocks; with neither given, now_ reads the steady
// clock and wall_ reads the wall clock.
ContestClock::ContestClock(Now now, Now wall)
    : now_(now ? now : Now(steady_clock_seconds)),
      wall_(wall  ? std::move(wall)
            : now ? std::move(now)
                  : Now(wall_clock_seconds)) {}

void ContestClock::reset() {
    state_ = State::armed;
    total_time_ = 0;
    record_ = 0;
    maze_time_ = 0;
    run_time_ = 0;
    run_time_counted_ = true;
    run_record_ = 0;
    current_score_ = 0;
    best_score_ = 0;
    touches_ = 0;
    scores_.clear();
    // The same "0" that run_identifier gives for a reading without a fraction.
    run_id_ = "0";
}

// The identifier is taken from the wall clock, not the steady one, so it differs between sessions.
const std::string& ContestClock::start_run() {
    run_id_ = run_identifier(wall_());
    return run_id_;
}

// Outside contest mode nothing changes and both result flags stay false.
ContestClock::StartEventResult ContestClock::start_event(int flag, bool contest_mode, double at,
                                                         int totaltime_limit) {
    StartEventResult result;
    if (!contest_mode) return result;
    // Only the first event after reset starts the clock; record_ is the contest start that every
    // later time is measured from.
    if (state_ == State::armed) {
        state_ = State::timing;
        record_ = at;
        result.clock_started = true;
    }
    // Example: record_ = 100 and a flagged event at 130 give maze_time_ = 30, raise total_time_ to
    // at least 30, and start run timing at 130. Flag 0, a stopped clock or an event past the limit
    // stamps nothing.
    if (flag != 0 && within_contest(at, totaltime_limit)) {
        run_record_ = at;
        maze_time_ = at - record_;
        total_time_ = std::max(total_time_, maze_time_);
        run_time_counted_ = true;
        result.maze_stamped = true;
    }
    return result;
}

ContestClock::TickResult ContestClock::tick(int totaltime_limit) {
    TickResult result;
    // An armed or stopped clock ignores ticks and returns both flags false.
    if (state_ != State::timing) return result;
    const double reading = now_();
    total_time_ = reading - record_;
    // Strictly greater, matching within_contest: a total exactly equal to the limit keeps timing.
    if (total_time_ > totaltime_limit) {
        stop();
        result.limit_exceeded = true;
        return result;
    }
    // After goal this is false, so the run time stays frozen until the next stamped start event.
    if (run_time_counted_) {
        run_time_ = reading - run_record_;
        result.run_time_updated = true;
    }
    return result;
}

void ContestClock::stop() {
    if (state_ == State::timing) state_ = State::stopped;
}

// Touches keep counting after the limit, but the clock stops only when the count equals the limit
// exactly, so only that one call returns true.
bool ContestClock::touch(int touch_limit) {
    ++touches_;
    if (touches_ != touch_limit) return false;
    stop();
    return true;
}

// The times are taken from `at` only while the contest is still within its limit; the run is
// scored in every case.
double ContestClock::goal(int reward, double at, int totaltime_limit) {
    if (within_contest(at, totaltime_limit)) {
        total_time_ = at - record_;
        if (run_time_counted_) run_time_ = at - run_record_;
    }
    // Freezes run_time_ so later ticks do not overwrite the time that was scored.
    run_time_counted_ = false;
    // Example: maze 30, run 12.5, touches 1 and reward 5 give 30/30 + 12.5 + 0 = 13.5.
    current_score_ = run_score(maze_time_, run_time_, touches_, reward);
    scores_.push_back(current_score_);
    // The lowest score of all runs so far counts as the best; scores_ is never empty here because
    // the push comes just before.
    best_score_ = *std::min_element(scores_.begin(), scores_.end());
    return current_score_;
}

// True only while timing and `at` lies no more than the limit after the contest start.
bool ContestClock::within_contest(double at, int totaltime_limit) const {
    return state_ == State::timing && !(at - record_ > totaltime_limit);
}

// The caller passes the four score points, which are not kept by the clock.
ScoreValues ContestClock::score_values(const std::array<ScorePoint, 4>& points) const {
    ScoreValues values;
    values.run_id = run_id_;
    values.total_time = total_time_;
    values.maze_time = maze_time_;
    values.run_time = run_time_;
    values.current_score = current_score_;
    values.touch = touches_;
    values.best_score = best_score_;
    values.scores = scores_;
    values.points = points;
    return values;
}

}  // namespace contest
