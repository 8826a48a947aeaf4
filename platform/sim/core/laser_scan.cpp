/*
 * Simulates one planar laser scan. It places the laser by composing the robot's base pose with the
 * laser's mounting pose. It then casts each beam, at the laser's height, against the static
 * obstacle index and against the other prisms given.
 */
#include "laser_scan.h"

#include <cmath>
#include <limits>

namespace sim {

std::vector<float> laser_ranges(const LaserSpec& laser, const PlanarState& base, double base_z,
                                const ObstacleIndex& obstacles, const std::vector<Prism>& others) {
    const Pose body = Pose::planar(base.x, base.y, base_z, base.yaw);
    const Pose at = body.then(laser.pose);
    const double heading = at.yaw();
    const double z = at.p.z;
    const double span = laser.range_max - laser.range_min;
    // Beams spread evenly from min_angle to max_angle inclusive; -π/2 to π/2 with 181 samples
    // steps one degree. A single sample looks along min_angle.
    const double inc =
        laser.samples > 1 ? (laser.max_angle - laser.min_angle) / (laser.samples - 1) : 0;
    std::vector<float> out(static_cast<size_t>(laser.samples));
    for (int i = 0; i < laser.samples; ++i) {
        const double a = heading + laser.min_angle + inc * i;
        const Vec2 d{std::cos(a), std::sin(a)};
        // d is unit length, so t counts metres beyond range_min and the search covers exactly
        // span.
        const Vec2 o{at.p.x + d.x * laser.range_min, at.p.y + d.y * laser.range_min};
        double best = std::numeric_limits<double>::infinity();
        ObstacleIndex::Hit hit;
        if (obstacles.raycast(o, d, span, z, hit)) best = hit.t;
        for (const Prism& p : others) {
            double t;
            Vec2 n;
            if (z >= p.zmin && z <= p.zmax && ray_hit(p.foot, o, d, t, n) && t < best) best = t;
        }
        // A beam with no hit within range reports +inf.
        out[static_cast<size_t>(i)] = best <= span ? static_cast<float>(laser.range_min + best)
                                                   : std::numeric_limits<float>::infinity();
    }
    return out;
}

}  // namespace sim
