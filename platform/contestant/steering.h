#pragma once

// One control step of each motion: a velocity command from the latest pose and readings.

#include "control_command.h"
#include "scan_walls.h"

#include <array>

namespace contestant {

struct Command {
    double speed = 0, turn_rate = 0;
    bool done = false;  // the motion has reached its end; the command is a stop
};

// Turn in place onto `target` (rad, any multiple of a full turn), at most `max_rate` rad/s,
// slowing down over the last part of the turn.
Command turn_step(double yaw, double target, double max_rate);

// Drive towards the centre point (tx, ty) along the compass direction `dir`, steering back
// onto the line through it; slows down near the point and is done within 1 cm of it.
Command approach_step(const Pose2& pose, double tx, double ty, int dir, double max_speed);

// Centring error (m, positive: steer left) from the beams of the station's layout. Each side
// beam whose range lies below its threshold plus 0.05 m sees a wall and adds how far the
// robot is off its threshold distance; each diagonal beam below its threshold (a wall or post
// close ahead on that side) adds how far it is under, away from that side. 0 without walls.
double centring_error(const std::array<double, 5>& beams, const Thresholds& t);

// One step of a straight run along `axis_yaw`: heading held on the axis, turned towards the
// middle by `kp` times the centring error (rad per metre).
Command straight_step(double yaw, double axis_yaw, double centring, int kp, double speed);

}  // namespace contestant
