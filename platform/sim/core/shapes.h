#pragma once

// What the world and the robot are made of: upright prisms over convex footprints.

#include "geometry.h"

#include <string>
#include <vector>

namespace sim {

struct Color {
    double r = 0.9, g = 0.9, b = 0.9;  // 0..1
};

// A body's footprint in the xy plane and its height range. Boxes, cylinders and spheres
// are stood upright over the convex hull of their projected corners.
struct Prism {
    Polygon foot;
    double zmin = 0, zmax = 0;
    Color color;
    std::string name;
};

// Shape as given in a model file, in the frame of its owner.
struct Shape {
    enum Kind { box, cylinder, sphere } kind = box;
    Vec3 size;  // box: x y z; cylinder: radius, -, length; sphere: radius
    Pose pose;
    Color color;
    std::string name;
};

// The prism that encloses `shape` placed at `frame`.
Prism make_prism(const Shape& shape, const Pose& frame);

// Colour of a Gazebo material script name ("Gazebo/Red"); false when unknown.
bool material_color(const std::string& script_name, Color& out);

}  // namespace sim
