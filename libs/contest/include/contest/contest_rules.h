#pragma once

#include <string>

namespace contest {

// The contest limits at start-up and after 清除 in the contest-limits dialog (its form starts
// with them too): the total time limit in seconds, the touch limit and the reward.
inline constexpr int default_totaltime_limit = 600;
inline constexpr int default_touch_limit = 3;
inline constexpr int default_reward = 5;

// Score of a run in seconds (smaller is better): maze_time / 30 + run_time, then
// (touch - 1) * reward computed in integers. No touch gains the reward once, one touch is
// even, each further touch costs it once.
double run_score(double maze_time, double run_time, int touch, int reward);

// The run identifier from a clock reading: the digits after the point of its shortest
// positional text (12.375 gives "375"; a whole reading gives "0"). Throws
// std::invalid_argument for a reading that is not a finite number.
std::string run_identifier(double clock_reading);

// Seconds since the epoch, as a double.
double wall_clock_seconds();
// Seconds of the steady clock, as a double: for intervals, never set back.
double steady_clock_seconds();

// Times and scores of the timer grid: three decimals.
std::string timer_text(double seconds);
// Speed labels: the forward speed without its sign, the turn rate with it; two decimals.
std::string speed_text(double speed_x);
std::string turn_rate_text(double speed_z);

// The texts of the two limit message boxes.
std::string time_limit_text(int totaltime_limit);  // "迷宫总时间超过上限600，计时已停止。"
std::string touch_limit_text(int touch_limit);  // "碰触次数达到上限3，计时已停止。"

}  // namespace contest
