#pragma once

#include "control_command.h"
#include "mouse_link.h"

namespace contestant {

// Which of the calibrated headings of a rotation the robot faces now (0 front, 1 right,
// 2 back, 3 left: the nearest of the five headings), and the heading it turns to.
int facing_side(const Rotation& r, double yaw);
double rotation_target(const Rotation& r, double yaw);

// Carries out one command on the robot; returns a line saying how it ended.
std::string carry_out(MouseLink& link, const ControlCommand& command);

// Debugging mode: carries out the commands on /mycontrol one after the other until killed.
int run_debug();

}  // namespace contestant
