/*
 * Runs motions as closed loops on odometry. run_motion waits for each newer odometry message, asks
 * the step for a command, publishes it, and watches a progress value for stalls. turn_to is
 * run_motion with a heading step.
 */
#include "drive_loop.h"

#include <cmath>
#include <iostream>

namespace contestant {

using namespace std::chrono_literals;

Odometry wait_first_odometry(MouseLink& link, std::chrono::seconds report_every) {
    while (true) {
        // Retries without end, warning on each empty wait; it returns only once odometry has come.
        if (auto odom = link.wait_odometry(0, report_every)) return *odom;
        std::cerr << "contestant_mouse: no odometry on /odom yet (domain " << rosdds::domain_id()
                  << "); waiting. Is the simulator running with the robot spawned?" << std::endl;
    }
}

Odometry run_motion(MouseLink& link, const std::string& what,
                    const std::function<Command(const Odometry&)>& step,
                    const std::function<double(const Odometry&)>& progress, double still,
                    std::chrono::milliseconds stall_after, bool stop_at_end) {
    Odometry odom = link.odometry();
    double last_progress = progress(odom);
    auto last_moved = std::chrono::steady_clock::now();
    while (true) {
        // Waits for a message newer than the last one handled. Two seconds of silence stop the
        // robot and fail the motion.
        auto next = link.wait_odometry(odom.count, 2s);
        if (!next) {
            link.stop();
            throw MotionError(what + ": odometry stopped coming on /odom");
        }
        odom = *next;
        const Command c = step(odom);
        if (c.done) {
            // With stop_at_end false, the last published command stays in force.
            if (stop_at_end) link.stop();
            return odom;
        }
        link.drive(c.speed, c.turn_rate);
        const double p = progress(odom);
        const auto now = std::chrono::steady_clock::now();
        // Any change larger than `still` resets the stall clock. Otherwise, once `stall_after` has
        // passed since the last change, the robot is stopped and a StallError is thrown.
        if (std::abs(p - last_progress) > still) {
            last_progress = p;
            last_moved = now;
        } else if (now - last_moved > stall_after) {
            link.stop();
            throw StallError(what + ": the robot makes no progress (blocked by a wall?)");
        }
    }
}

Odometry turn_to(MouseLink& link, double target, double max_rate) {
    return run_motion(
        link, "turn to heading " + std::to_string(target),
        [&](const Odometry& o) { return turn_step(o.pose.yaw, target, max_rate); },
        [&](const Odometry& o) { return wrap_angle(target - o.pose.yaw); }, 0.0005, 3s);
}

}  // namespace contestant
