#include "steering.h"

#include <algorithm>
#include <cmath>

namespace contestant {

namespace {

constexpr double turn_gain = 3.0;       // rad/s per rad of heading error
constexpr double turn_done = 0.004;     // rad
constexpr double min_turn_rate = 0.05;  // rad/s, so the last bit of a turn still ends
constexpr double heading_gain = 4.0;    // rad/s per rad while driving
constexpr double max_drive_turn = 2.0;  // rad/s
constexpr double lateral_gain = 8.0;    // rad of heading per metre off the line
constexpr double max_offset = 0.6;      // rad
constexpr double approach_gain = 3.0;   // m/s per metre to go
constexpr double min_speed = 0.04;      // m/s
constexpr double arrived = 0.01;        // m
constexpr double wall_play = 0.05;      // m beyond the threshold that still counts as a wall

double clamp(double v, double limit) { return std::max(-limit, std::min(limit, v)); }

}  // namespace

Command turn_step(double yaw, double target, double max_rate) {
    const double err = wrap_angle(target - yaw);
    if (std::abs(err) < turn_done) return {0, 0, true};
    const double rate =
        std::min(max_rate, std::max(std::min(min_turn_rate, max_rate), turn_gain * std::abs(err)));
    return {0, std::copysign(rate, err), false};
}

Command approach_step(const Pose2& pose, double tx, double ty, int dir, double max_speed) {
    const double axis = direction_yaw(dir);
    const double ux = std::cos(axis), uy = std::sin(axis);
    const double rx = tx - pose.x, ry = ty - pose.y;
    const double ahead = rx * ux + ry * uy;    // along the axis, still to go
    const double lateral = ux * ry - uy * rx;  // the line lies this far to the left
    if (ahead < arrived) return {0, 0, true};
    const double desired = axis + clamp(lateral_gain * lateral, max_offset);
    const double err = wrap_angle(desired - pose.yaw);
    const double rate = clamp(heading_gain * err, max_drive_turn);
    double speed = std::min(max_speed, approach_gain * ahead + min_speed);
    speed *= std::max(0.0, std::cos(err));  // turn back onto the line before speeding on
    return {speed, rate, false};
}

double centring_error(const std::array<double, 5>& beams, const Thresholds& t) {
    const double left = beams[0], left_front = beams[1], right_front = beams[3], right = beams[4];
    double e = 0;
    if (left < t.l + wall_play) e += left - t.l;
    if (right < t.r + wall_play) e += t.r - right;
    if (left_front < t.lf) e -= t.lf - left_front;
    if (right_front < t.rf) e += t.rf - right_front;
    return e;
}

Command straight_step(double yaw, double axis_yaw, double centring, int kp, double speed) {
    const double desired = axis_yaw + clamp(kp * centring, max_offset);
    const double err = wrap_angle(desired - yaw);
    return {speed * std::max(0.0, std::cos(err)), clamp(heading_gain * err, max_drive_turn), false};
}

}  // namespace contestant
