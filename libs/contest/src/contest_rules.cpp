/*
 * Contest rules as plain functions: the run score formula, run identifiers made from clock
 * readings, steady and wall clock readings in seconds, and the display texts for timers, speeds
 * and the two limit messages.
 */
#include "contest/contest_rules.h"

#include <charconv>
#include <chrono>
#include <cmath>
#include <stdexcept>
#include <system_error>

#include "common/number_text.h"

namespace contest {

// The first touch is free and each later one costs `reward`. The product is formed in long long so
// large counts do not overflow int. Example: touch 3 and reward 5 give a penalty of 10, and touch
// 0 gives minus reward.
double run_score(double maze_time, double run_time, int touch, int reward) {
    const long long penalty = (static_cast<long long>(touch) - 1) * reward;
    return maze_time / 30 + run_time + static_cast<double>(penalty);
}

std::string run_identifier(double clock_reading) {
    if (!std::isfinite(clock_reading))
        throw std::invalid_argument("clock reading is not a finite number");
    char buf[400];
    const auto res = std::to_chars(buf, buf + sizeof buf, clock_reading, std::chars_format::fixed);
    if (res.ec != std::errc()) throw std::runtime_error("run identifier: cannot format clock");
    const std::string text(buf, res.ptr);
    const auto point = text.find('.');
    return point == std::string::npos ? "0" : text.substr(point + 1);
}

double wall_clock_seconds() {
    using namespace std::chrono;
    return duration<double>(system_clock::now().time_since_epoch()).count();
}

double steady_clock_seconds() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

std::string timer_text(double seconds) { return common::fixed_text(seconds, 3); }

// Shows the magnitude only, so forward and backward speeds read alike.
std::string speed_text(double speed_x) { return common::fixed_text(std::fabs(speed_x), 2); }

std::string turn_rate_text(double speed_z) { return common::fixed_text(speed_z, 2); }

std::string time_limit_text(int totaltime_limit) {
    return "迷宫总时间超过上限" + std::to_string(totaltime_limit) + "，计时已停止。";
}

std::string touch_limit_text(int touch_limit) {
    return "碰触次数达到上限" + std::to_string(touch_limit) + "，计时已停止。";
}

}  // namespace contest
