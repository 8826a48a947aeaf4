/*
 * Turns a model file's shapes into upright prisms and maps material script names to colours.
 * make_prism places each shape's corners through its owner's frame and its own pose, then keeps
 * the convex hull of their xy projection and the z range they span.
 */
#include "shapes.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace sim {

Prism make_prism(const Shape& shape, const Pose& frame) {
    const Pose at = frame.then(shape.pose);
    std::vector<Vec3> corners;
    if (shape.kind == Shape::box) {
        // Bits 0, 1 and 2 of i pick the sign along x, y and z, so the eight values cover each
        // corner once; i = 5 gives (+x/2, -y/2, +z/2).
        for (int i = 0; i < 8; ++i) {
            corners.push_back({(i & 1 ? 0.5 : -0.5) * shape.size.x,
                               (i & 2 ? 0.5 : -0.5) * shape.size.y,
                               (i & 4 ? 0.5 : -0.5) * shape.size.z});
        }
    } else {
        const double r = shape.size.x;
        // A sphere is enclosed like a cylinder of radius r and height 2r.
        const double half = shape.kind == Shape::cylinder ? shape.size.z / 2 : r;
        const int sides = 16;
        // Circumscribed polygon, so that the prism encloses the round body.
        const double rr = r / std::cos(M_PI / sides);
        // With rr = r / cos(π/16), about 1.02 r, the middle of each polygon edge touches the
        // circle.
        for (int i = 0; i < sides; ++i) {
            const double a = 2 * M_PI * i / sides;
            corners.push_back({rr * std::cos(a), rr * std::sin(a), -half});
            corners.push_back({rr * std::cos(a), rr * std::sin(a), half});
        }
    }
    Prism out;
    std::vector<Vec2> flat;
    out.zmin = 1e300;
    out.zmax = -1e300;
    // Heights come from every transformed corner, so a tilted shape gets the whole z range it
    // spans; the first corner replaces both starting extremes.
    for (const Vec3& c : corners) {
        const Vec3 w = at.apply(c);
        flat.push_back({w.x, w.y});
        out.zmin = std::min(out.zmin, w.z);
        out.zmax = std::max(out.zmax, w.z);
    }
    out.foot = convex_hull(flat);
    out.color = shape.color;
    out.name = shape.name;
    return out;
}

bool material_color(const std::string& name, Color& out) {
    static const std::map<std::string, Color> table = {
        {"Gazebo/White", {1.0, 1.0, 1.0}},    {"Gazebo/Grey", {0.7, 0.7, 0.7}},
        {"Gazebo/Gray", {0.7, 0.7, 0.7}},     {"Gazebo/DarkGrey", {0.35, 0.35, 0.35}},
        {"Gazebo/Black", {0.1, 0.1, 0.1}},    {"Gazebo/Red", {0.9, 0.05, 0.05}},
        {"Gazebo/Green", {0.1, 0.8, 0.1}},    {"Gazebo/Blue", {0.1, 0.2, 0.9}},
        {"Gazebo/Yellow", {0.95, 0.9, 0.1}},  {"Gazebo/Orange", {1.0, 0.55, 0.1}},
        {"Gazebo/Purple", {0.6, 0.1, 0.7}},   {"Gazebo/Turquoise", {0.1, 0.8, 0.8}},
        {"Gazebo/Wood", {0.6, 0.45, 0.25}},   {"Gazebo/FlatBlack", {0.05, 0.05, 0.05}},
        {"Gazebo/SkyBlue", {0.5, 0.7, 0.95}}, {"Gazebo/Indigo", {0.3, 0.0, 0.5}},
    };
    // The match is by exact name; on a miss `out` is left as it was.
    const auto it = table.find(name);
    if (it == table.end()) return false;
    out = it->second;
    return true;
}

}  // namespace sim
