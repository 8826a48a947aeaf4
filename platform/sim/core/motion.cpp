/*
 * Moves one robot through a time step along a unicycle arc. overlap measures collisions with
 * static prisms and with other robots, and a bisection limits the translation to where that
 * overlap does not grow.
 */
#include "motion.h"

#include <algorithm>
#include <cmath>

namespace sim {

namespace {

// Returns how deep the body circle sinks into the deepest prism above step height or neighbour
// circle. The result is negative when the body is clear, and -1e300 when nothing is present.
double overlap(const Body& body, const MotionWorld& world, double x, double y) {
    double deepest = -1e300;
    if (world.obstacles) {
        deepest =
            world.obstacles->penetration({x, y}, body.radius, body.zlo + step_height, body.zhi);
    }
    for (const Neighbour& n : world.neighbours) {
        deepest = std::max(deepest, body.radius + n.radius - std::hypot(x - n.x, y - n.y));
    }
    return deepest;
}

}  // namespace

double advance(PlanarState& s, const Body& body, const MotionWorld& world, double v, double w,
               double dt) {
    const double yaw1 = s.yaw + w * dt;
    double x1, y1;
    // Gives the exact arc endpoint for constant v and w. Near a zero turn rate, the straight-line
    // form avoids dividing by w.
    if (std::abs(w) > 1e-9) {
        x1 = s.x + v / w * (std::sin(yaw1) - std::sin(s.yaw));
        y1 = s.y - v / w * (std::cos(yaw1) - std::cos(s.yaw));
    } else {
        x1 = s.x + v * dt * std::cos(s.yaw);
        y1 = s.y + v * dt * std::sin(s.yaw);
    }
    // The fence binds only a robot that starts inside it.
    const bool inside_fence = world.fenced && world.fence.contains({s.x, s.y});
    // The current overlap is the allowance, so a body already overlapping may move only where the
    // overlap does not grow.
    const double allowed = std::max(0.0, overlap(body, world, s.x, s.y)) + 1e-12;
    auto clear = [&](double x, double y) {
        if (inside_fence && !world.fence.contains({x, y})) return false;
        return overlap(body, world, x, y) <= allowed;
    };
    double fraction = 1;
    if (!clear(x1, y1)) {
        double lo = 0, hi = 1;
        // Twenty halvings along the straight chord place the last clear fraction within about one
        // millionth.
        for (int i = 0; i < 20; ++i) {
            const double mid = (lo + hi) / 2;
            if (clear(s.x + (x1 - s.x) * mid, s.y + (y1 - s.y) * mid)) {
                lo = mid;
            } else {
                hi = mid;
            }
        }
        fraction = lo;
    }
    const double dx = (x1 - s.x) * fraction, dy = (y1 - s.y) * fraction;
    s.x += dx;
    s.y += dy;
    s.yaw = normalize_angle(yaw1);
    const double moved = std::hypot(dx, dy);
    return v < 0 ? -moved : moved;
}

}  // namespace sim
