#pragma once

// A world file: its bodies as prisms (collisions stop the robot and the laser, visuals are
// drawn), its camera sensors and its stepping settings.

#include "camera_params.h"
#include "shapes.h"

#include <string>
#include <vector>

namespace sim {

struct WorldSpec {
    std::string source;  // file name, for messages
    std::string name = "default";
    std::vector<Prism> collisions;
    std::vector<Prism> visuals;
    std::vector<CameraParams> cameras;  // poses in the world frame
    double step_size = 0.001;           // seconds of simulated time per step
    double real_time_factor = 1.0;
    Color background{0.7, 0.7, 0.7};
    bool ground_plane = false;
    Color ground{0.7, 0.7, 0.7};
    std::vector<std::string> warnings;  // parts of the file the simulator leaves out
};

// Throws ModelFileError naming the file and what is wrong.
WorldSpec load_world(const std::string& path);
WorldSpec parse_world(const std::string& text, const std::string& source);
// The world of a server started without a world file: a ground plane and nothing else.
WorldSpec empty_world();

}  // namespace sim
