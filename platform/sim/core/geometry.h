#pragma once

// Poses, convex footprints and the ray and distance tests of the kinematic world.

#include <vector>

namespace sim {

struct Vec2 {
    double x = 0, y = 0;
};

struct Vec3 {
    double x = 0, y = 0, z = 0;
};

// A rigid transform: rotation (row-major 3x3) and translation.
struct Pose {
    double r[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    Vec3 p;

    // From x y z roll pitch yaw, rotation Rz(yaw) * Ry(pitch) * Rx(roll).
    static Pose from_xyz_rpy(double x, double y, double z, double roll, double pitch, double yaw);
    static Pose planar(double x, double y, double z, double yaw);

    Vec3 apply(const Vec3& v) const;   // rotate, then translate
    Vec3 rotate(const Vec3& v) const;  // rotate only
    Vec3 inverse_rotate(const Vec3& v) const;
    Pose then(const Pose& child) const;  // this * child: child given in this frame
    double yaw() const;                  // heading of the x axis in the xy plane
};

// Convex polygon, counter-clockwise, no repeated vertex.
using Polygon = std::vector<Vec2>;

Polygon convex_hull(std::vector<Vec2> points);

// Distance from p to the polygon's boundary, negative inside.
double signed_distance(const Polygon& poly, Vec2 p);

// Ray o + t d (d need not be unit). On a hit with t_exit >= 0 gives the entry parameter
// (0 when o lies inside) and the outward normal of the entry edge.
bool ray_hit(const Polygon& poly, Vec2 o, Vec2 d, double& t_enter, Vec2& normal);

// Regular polygon approximating a circle.
Polygon circle_polygon(Vec2 centre, double radius, int sides = 16);

struct Box2 {
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool contains(Vec2 p) const { return p.x >= x0 && p.x <= x1 && p.y >= y0 && p.y <= y1; }
};

Box2 bounds_of(const Polygon& poly);

double normalize_angle(double a);  // to (-pi, pi]

}  // namespace sim
