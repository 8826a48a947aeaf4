#pragma once

// Runs one motion on the robot: a control step on every odometry message until the step
// says done, with a stop at the end. Throws MotionError when the robot makes no progress.

#include "mouse_link.h"
#include "steering.h"

#include <chrono>
#include <functional>
#include <stdexcept>
#include <string>

namespace contestant {

class MotionError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The robot stopped making progress (a wall in its way, say).
class StallError : public MotionError {
public:
    using MotionError::MotionError;
};

// Waits for odometry, reporting on standard error every `report_every` while none comes.
Odometry wait_first_odometry(MouseLink& link, std::chrono::seconds report_every);

// `step` gets each fresh odometry message. `progress` gives a number that must keep
// changing while the motion goes on (distance to go, heading error); when it stays within
// `still` for `stall_after`, the motion fails with a StallError naming `what`. `stop_at_end`
// false leaves the last command running (for a motion that goes straight on).
Odometry run_motion(MouseLink& link, const std::string& what,
                    const std::function<Command(const Odometry&)>& step,
                    const std::function<double(const Odometry&)>& progress, double still,
                    std::chrono::milliseconds stall_after, bool stop_at_end = true);

// Turns in place onto `target` at most `max_rate` rad/s.
Odometry turn_to(MouseLink& link, double target, double max_rate);

}  // namespace contestant
