/*
 * Implements the rigid poses and convex footprint tests the kinematic world builds on. A pose
 * keeps a row-major rotation, composes with other poses by matrix product, and inverts its
 * rotation by the transpose. Footprints are counter-clockwise convex polygons made by convex_hull
 * or circle_polygon. signed_distance and ray_hit both rely on that winding to tell inside from
 * outside, and bounds_of gives the axis-aligned box the obstacle grid uses.
 */
#include "geometry.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace sim {

// Builds Rz(yaw)·Ry(pitch)·Rx(roll) entry by entry. For example, roll = pitch = 0 and yaw = π/2
// give r[0][1] = -1 and r[1][0] = 1, turning x onto y.
Pose Pose::from_xyz_rpy(double x, double y, double z, double roll, double pitch, double yaw) {
    const double cr = std::cos(roll), sr = std::sin(roll);
    const double cp = std::cos(pitch), sp = std::sin(pitch);
    const double cy = std::cos(yaw), sy = std::sin(yaw);
    Pose out;
    out.r[0][0] = cy * cp;
    out.r[0][1] = cy * sp * sr - sy * cr;
    out.r[0][2] = cy * sp * cr + sy * sr;
    out.r[1][0] = sy * cp;
    out.r[1][1] = sy * sp * sr + cy * cr;
    out.r[1][2] = sy * sp * cr - cy * sr;
    out.r[2][0] = -sp;
    out.r[2][1] = cp * sr;
    out.r[2][2] = cp * cr;
    out.p = {x, y, z};
    return out;
}

Pose Pose::planar(double x, double y, double z, double yaw) {
    return from_xyz_rpy(x, y, z, 0, 0, yaw);
}

Vec3 Pose::rotate(const Vec3& v) const {
    return {r[0][0] * v.x + r[0][1] * v.y + r[0][2] * v.z,
            r[1][0] * v.x + r[1][1] * v.y + r[1][2] * v.z,
            r[2][0] * v.x + r[2][1] * v.y + r[2][2] * v.z};
}

// Multiplies by the transpose, which undoes rotate because a rotation matrix is orthonormal.
Vec3 Pose::inverse_rotate(const Vec3& v) const {
    return {r[0][0] * v.x + r[1][0] * v.y + r[2][0] * v.z,
            r[0][1] * v.x + r[1][1] * v.y + r[2][1] * v.z,
            r[0][2] * v.x + r[1][2] * v.y + r[2][2] * v.z};
}

Vec3 Pose::apply(const Vec3& v) const {
    Vec3 out = rotate(v);
    return {out.x + p.x, out.y + p.y, out.z + p.z};
}

// The rotation is r·child.r and child.p is placed in this frame, so then(child).apply(v) equals
// apply(child.apply(v)).
Pose Pose::then(const Pose& child) const {
    Pose out;
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            out.r[i][j] =
                r[i][0] * child.r[0][j] + r[i][1] * child.r[1][j] + r[i][2] * child.r[2][j];
        }
    }
    out.p = apply(child.p);
    return out;
}

// Angle of the rotated x axis in the plane. For example, planar(x, y, z, a) gives back a for any a
// in (-π, π].
double Pose::yaw() const { return std::atan2(r[1][0], r[0][0]); }

// Positive when o→a→b turns counter-clockwise, zero when the three points are collinear.
static double cross(Vec2 o, Vec2 a, Vec2 b) {
    return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
}

// Monotone chain: sort by x then y, build the lower chain left to right and the upper chain right
// to left, popping each point that fails to make a strict left turn.
Polygon convex_hull(std::vector<Vec2> pts) {
    std::sort(pts.begin(), pts.end(),
              [](Vec2 a, Vec2 b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
    const double eps = 1e-12;
    // Only neighbours in sorted order are compared, so points within 1e-12 on both axes collapse
    // to the first of them.
    pts.erase(std::unique(pts.begin(), pts.end(),
                          [&](Vec2 a, Vec2 b) {
                              return std::abs(a.x - b.x) < eps && std::abs(a.y - b.y) < eps;
                          }),
              pts.end());
    // Fewer than three distinct points come back sorted, not as a polygon with area.
    if (pts.size() < 3) return pts;
    Polygon hull(2 * pts.size());
    size_t k = 0;
    for (size_t i = 0; i < pts.size(); ++i) {
        while (k >= 2 && cross(hull[k - 2], hull[k - 1], pts[i]) <= eps) --k;
        hull[k++] = pts[i];
    }
    // Setting t = k+1 keeps the upper pass from popping the lower chain's last point.
    for (size_t i = pts.size() - 1, t = k + 1; i > 0; --i) {
        while (k >= t && cross(hull[k - 2], hull[k - 1], pts[i - 1]) <= eps) --k;
        hull[k++] = pts[i - 1];
    }
    // The final push repeats the first point, so it is dropped.
    hull.resize(k - 1);
    return hull;
}

static double segment_distance(Vec2 p, Vec2 a, Vec2 b) {
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double len2 = dx * dx + dy * dy;
    double t = len2 > 0 ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / len2 : 0;
    t = std::clamp(t, 0.0, 1.0);
    return std::hypot(p.x - (a.x + t * dx), p.y - (a.y + t * dy));
}

// For a unit square and p = (0.5, 0.5), nearest is 0.5 and p lies left of every edge, so the
// result is -0.5.
double signed_distance(const Polygon& poly, Vec2 p) {
    if (poly.empty()) return std::numeric_limits<double>::infinity();
    if (poly.size() == 1) return std::hypot(p.x - poly[0].x, p.y - poly[0].y);
    double nearest = std::numeric_limits<double>::infinity();
    // Only three or more vertices can enclose p. Two vertices give the plain segment distance,
    // never negative.
    bool inside = poly.size() >= 3;
    for (size_t i = 0; i < poly.size(); ++i) {
        const Vec2 a = poly[i], b = poly[(i + 1) % poly.size()];
        nearest = std::min(nearest, segment_distance(p, a, b));
        if (cross(a, b, p) < 0) inside = false;
    }
    return inside ? -nearest : nearest;
}

// Clips the ray against each edge's half-plane. An edge crossed inward raises the entry t0, and
// one crossed outward lowers the exit t1. For a unit square, o = (-1, 0.5) and d = (1, 0), the
// left edge gives t0 = 1 with normal (-1, 0) and the right edge gives t1 = 2.
bool ray_hit(const Polygon& poly, Vec2 o, Vec2 d, double& t_enter, Vec2& normal) {
    if (poly.size() < 3) return false;
    double t0 = -std::numeric_limits<double>::infinity();
    double t1 = std::numeric_limits<double>::infinity();
    Vec2 n0{0, 0};
    for (size_t i = 0; i < poly.size(); ++i) {
        const Vec2 a = poly[i], b = poly[(i + 1) % poly.size()];
        // Outward normal of a counter-clockwise edge.
        const Vec2 n{b.y - a.y, a.x - b.x};
        const double num = n.x * (a.x - o.x) + n.y * (a.y - o.y);  // > 0: o on the inner side
        const double den = n.x * d.x + n.y * d.y;
        // A ray parallel to an edge misses if it starts outside that edge; otherwise that edge
        // sets no limit.
        if (den == 0) {
            if (num < 0) return false;
            continue;
        }
        const double t = num / den;
        if (den < 0) {
            if (t > t0) {
                t0 = t;
                n0 = n;
            }
        } else if (t < t1) {
            t1 = t;
        }
        if (t0 > t1) return false;
    }
    // The whole overlap lies behind the origin.
    if (t1 < 0) return false;
    t_enter = std::max(t0, 0.0);
    const double len = std::hypot(n0.x, n0.y);
    // The normal stays zero when no edge faced the ray, as with d = (0, 0) and o inside.
    normal = len > 0 ? Vec2{n0.x / len, n0.y / len} : Vec2{0, 0};
    return true;
}

// Vertices run counter-clockwise from angle 0 and lie on the circle, so the polygon sits inside
// it.
Polygon circle_polygon(Vec2 c, double radius, int sides) {
    Polygon out;
    for (int i = 0; i < sides; ++i) {
        const double a = 2 * M_PI * i / sides;
        out.push_back({c.x + radius * std::cos(a), c.y + radius * std::sin(a)});
    }
    return out;
}

// An empty polygon gives an inverted infinite box that contains no point.
Box2 bounds_of(const Polygon& poly) {
    Box2 b{std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity(),
           -std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()};
    for (const Vec2& v : poly) {
        b.x0 = std::min(b.x0, v.x);
        b.y0 = std::min(b.y0, v.y);
        b.x1 = std::max(b.x1, v.x);
        b.y1 = std::max(b.y1, v.y);
    }
    return b;
}

// fmod keeps the sign of its first argument. Adding 2π when the result is <= 0 moves it into (0,
// 2π], so the return lies in (-π, π]; for example, -π gives π and 3π/2 gives -π/2.
double normalize_angle(double a) {
    a = std::fmod(a + M_PI, 2 * M_PI);
    if (a <= 0) a += 2 * M_PI;
    return a - M_PI;
}

}  // namespace sim
