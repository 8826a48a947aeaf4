/*
 * Carries out the debugging-mode commands. The link's text callback runs on the spin thread and
 * queues each text under a mutex; run_debug pops the texts one at a time, parses each, and hands
 * it to carry_out. carry_out picks a straight run, a turn to a fixed heading, or a rotation whose
 * heading comes from rotation_target. Straight runs and turns go through run_motion and turn_to. A
 * text that fails to parse is logged and skipped, while a failed motion also stops the robot.
 */
#include "debug_mode.h"

#include "drive_loop.h"
#include "steering.h"

#include <cmath>
#include <condition_variable>
#include <deque>
#include <iostream>
#include <mutex>
#include <sstream>

namespace contestant {

using namespace std::chrono_literals;

namespace {

// The station's beam indices: left, left-front, front, right-front, right.
constexpr std::size_t beam_l = 340, beam_lf = 270, beam_f = 180, beam_rf = 90, beam_r = 20;

// Fixed notation with three decimals for the log, e.g. 0.5 becomes "0.500".
std::string number(double v) {
    std::ostringstream s;
    s.precision(3);
    s << std::fixed << v;
    return s.str();
}

// Progress is the displacement projected onto the compass axis nearest the starting yaw, so
// sideways drift does not count. E.g. a start yaw of 0.1 gives east, axis 0; 3 cells of 0.18 m
// give a length of 0.54 m, and the run is done once x has grown by 0.54.
std::string straight_run(MouseLink& link, const StraightRun& run) {
    // With zero speed the travelled distance would never change, and run_motion would end in a
    // StallError after 3 s.
    if (run.speed_x == 0) return "not driven: the forward speed is 0";
    const Odometry start = link.odometry();
    const double axis = direction_yaw(nearest_direction(start.pose.yaw));
    const double ux = std::cos(axis), uy = std::sin(axis);
    const double length = run.cells * run.blocksize;
    auto travelled = [&](const Odometry& o) {
        return (o.pose.x - start.pose.x) * ux + (o.pose.y - start.pose.y) * uy;
    };
    bool wall_ahead = false;
    const Odometry end = run_motion(
        link, "straight run",
        [&](const Odometry& o) -> Command {
            if (travelled(o) >= length) return {0, 0, true};
            // A zero timeout returns at once: the latest scan if any has come, otherwise nothing.
            // Without a scan the centring stays 0 and only the heading is held.
            const auto scan = link.wait_scan(0, 0ms);
            double centring = 0;
            if (scan) {
                const auto& r = scan->rays.ranges;
                // The highest beam index is 340, so the ranges need at least 341 entries.
                if (r.size() <= beam_l) {
                    throw MotionError("the laser scan has " + std::to_string(r.size()) +
                                      " ranges; the beams need at least 341");
                }
                // A front reading under its threshold ends the run early; the flag only changes
                // the log line.
                if (r[beam_f] < run.thresholds.f) {
                    wall_ahead = true;
                    return {0, 0, true};
                }
                centring = centring_error({r[beam_l], r[beam_lf], r[beam_f], r[beam_rf], r[beam_r]},
                                          run.thresholds);
            }
            return straight_step(o.pose.yaw, axis, centring, run.kp, run.speed_x);
        },
        travelled, 0.0005, 3s);
    const Cell cell = cell_of(end.pose.x, end.pose.y);
    std::string how = "drove " + number(travelled(end)) + " m of " + number(length) +
                      " m, now in cell (" + std::to_string(cell.x) + ", " + std::to_string(cell.y) +
                      ")";
    if (wall_ahead) how += ", stopped by the wall ahead";
    return how;
}

std::string turn(MouseLink& link, double target, double speed_z) {
    if (speed_z == 0) return "not turned: the turn speed is 0";
    const Odometry end = turn_to(link, target, speed_z);
    return "turned to heading " + number(end.pose.yaw) + " rad (asked " + number(target) + ")";
}

}  // namespace

// Takes the nearest of the five headings by wrapped angle difference. Both left headings map to
// side 3, and on a tie the earlier entry wins because the comparison is strict.
int facing_side(const Rotation& r, double yaw) {
    const double headings[] = {r.fyaw, r.ryaw, r.byaw, r.lyaw0, r.lyaw1};
    const int sides[] = {0, 1, 2, 3, 3};
    int best = 0;
    for (int i = 1; i < 5; ++i) {
        if (std::abs(wrap_angle(headings[i] - yaw)) < std::abs(wrap_angle(headings[best] - yaw))) {
            best = i;
        }
    }
    return sides[best];
}

double rotation_target(const Rotation& r, double yaw) {
    // A left quarter turn counts as three right steps, so (side + steps) % 4 gives the side
    // reached. E.g. front (0) turning back gives 2, and left (3) turning right gives 0.
    const int steps = r.turn == Turn::right90 ? 1 : r.turn == Turn::back180 ? 2 : 3;
    const int side = (facing_side(r, yaw) + steps) % 4;
    if (side == 0) return r.fyaw;
    if (side == 1) return r.ryaw;
    if (side == 2) return r.byaw;
    // Of the two left headings, the one nearer a quarter turn left of the front heading.
    const double left = r.fyaw + M_PI / 2;
    return std::abs(wrap_angle(r.lyaw0 - left)) <= std::abs(wrap_angle(r.lyaw1 - left)) ? r.lyaw0
                                                                                        : r.lyaw1;
}

std::string carry_out(MouseLink& link, const ControlCommand& command) {
    if (const auto* run = std::get_if<StraightRun>(&command)) return straight_run(link, *run);
    if (const auto* c = std::get_if<Calibration>(&command)) return turn(link, c->yaw, c->speed_z);
    const auto& r = std::get<Rotation>(command);
    // The target follows from the heading at the moment the command starts.
    return turn(link, rotation_target(r, link.odometry().pose.yaw), r.speed_z);
}

int run_debug() {
    std::mutex mutex;
    std::condition_variable arrived;
    std::deque<std::string> texts;
    MouseLink link("contestant_mouse", [&](const std::string& text) {
        std::lock_guard<std::mutex> lock(mutex);
        texts.push_back(text);
        arrived.notify_one();
    });
    // Commands wait until odometry has come, so the starting poses they read are real.
    wait_first_odometry(link, 10s);
    std::cout << "contestant_mouse: debugging mode, waiting for commands on /mycontrol"
              << std::endl;
    while (true) {
        std::string text;
        {
            std::unique_lock<std::mutex> lock(mutex);
            while (texts.empty()) {
                // The one-second wake-up lets check() rethrow a spin-thread error even when no
                // text arrives. That error is outside the try, so it ends run_debug.
                arrived.wait_for(lock, 1s);
                link.check();
            }
            // Only the pop is locked; the command runs unlocked, so the callback can keep queuing
            // meanwhile.
            text = texts.front();
            texts.pop_front();
        }
        try {
            const ControlCommand command = parse_control_command(text);
            std::cout << "contestant_mouse: " << describe(command) << std::endl;
            std::cout << "contestant_mouse: done: " << carry_out(link, command) << std::endl;
        } catch (const CommandError& e) {
            std::cerr << "contestant_mouse: command \"" << text
                      << "\" not carried out: " << e.what() << std::endl;
        } catch (const MotionError& e) {
            link.stop();
            std::cerr << "contestant_mouse: command \"" << text << "\" failed: " << e.what()
                      << std::endl;
        }
    }
}

}  // namespace contestant
