#pragma once

// One step of a robot's unicycle motion in a world of obstacles.

#include "obstacle_index.h"

#include <vector>

namespace sim {

struct PlanarState {
    double x = 0, y = 0, yaw = 0;
};

struct Body {
    double radius = 0.05;        // footprint circle about the base origin
    double zlo = 0, zhi = 0.05;  // world height range that meets obstacles
};

// Other robots, as circles.
struct Neighbour {
    double x, y, radius;
};

struct MotionWorld {
    const ObstacleIndex* obstacles = nullptr;
    std::vector<Neighbour> neighbours;
    bool fenced = false;  // keep the centre inside `fence`
    Box2 fence;
};

// Bodies lower than this above the robot's base (a floor plate) do not stop it.
constexpr double step_height = 0.01;

// Moves `s` for dt seconds at forward speed v and turn rate w. The turn always happens;
// the translation goes only as far as it stays clear of obstacles, neighbours and the
// fence (a body already overlapping an obstacle may move out of it, never deeper).
// Returns the distance moved, negative when backwards.
double advance(PlanarState& s, const Body& body, const MotionWorld& world, double v, double w,
               double dt);

}  // namespace sim
