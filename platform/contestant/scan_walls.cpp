#include "scan_walls.h"

#include <cmath>

namespace contestant {

namespace {

constexpr double half_thickness = maze_geometry::wall_thickness / 2;  // centred on the cell edge
constexpr double middle_half = 0.06;      // the part of a side between the posts we look at
constexpr double face_tolerance = 0.015;  // a ray that ends this close to the face hit it
constexpr double past_margin = 0.03;      // a ray that runs this far past the edge went through
constexpr double nearby = 0.5;            // sides further away than this are not judged
constexpr double min_crossing = 0.3;      // sine of the flattest crossing angle that counts

}  // namespace

std::array<Side, 4> walls_from_scan(const Cell& cell, const Pose2& pose, const ScanRays& scan) {
    std::array<int, 4> hits{}, through{};
    const double cx = centre_x(cell), cy = centre_y(cell), half = cell_size / 2;
    for (std::size_t i = 0; i < scan.ranges.size(); ++i) {
        const double a = pose.yaw + scan.angle_min + scan.angle_increment * static_cast<double>(i);
        const double dx = std::cos(a), dy = std::sin(a);
        const double r = scan.ranges[i];
        const bool nothing_hit = !std::isfinite(r) || r >= scan.range_max;
        for (int dir = 0; dir < 4; ++dir) {
            // The side as a line: points p with p[axis] == edge, spanning `along` around `mid`.
            const bool horizontal = dir == north || dir == south;
            const double edge =
                horizontal ? cy + (dir == north ? half : -half) : cx + (dir == east ? half : -half);
            const double mid = horizontal ? cx : cy;
            const double origin = horizontal ? pose.y : pose.x;
            const double origin_along = horizontal ? pose.x : pose.y;
            const double step = horizontal ? dy : dx;
            const double step_along = horizontal ? dx : dy;
            if (std::abs(step) < min_crossing) continue;
            const double t = (edge - origin) / step;  // distance to the edge line
            if (t <= 0 || t > nearby) continue;
            if (std::abs(origin_along + t * step_along - mid) > middle_half) continue;
            const double face = t - half_thickness / std::abs(step);
            if (!nothing_hit && r <= face + face_tolerance && r >= face - face_tolerance) {
                ++hits[dir];
            } else if (nothing_hit || r > t + past_margin) {
                ++through[dir];
            }
        }
    }
    std::array<Side, 4> sides{};
    for (int dir = 0; dir < 4; ++dir) {
        if (hits[dir] >= 2 && hits[dir] > 2 * through[dir]) {
            sides[dir] = Side::wall;
        } else if (through[dir] >= 2 && through[dir] > 2 * hits[dir]) {
            sides[dir] = Side::open;
        } else {
            sides[dir] = Side::unknown;
        }
    }
    return sides;
}

}  // namespace contestant
