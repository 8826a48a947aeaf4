#pragma once

// A robot model file (URDF) with the Gazebo plug-in elements that the simulator acts on:
// the differential drive, ray (laser) sensors and camera sensors.

#include "camera_params.h"
#include "shapes.h"

#include <cmath>
#include <optional>
#include <string>
#include <vector>

namespace sim {

struct DriveSpec {
    std::string cmd_topic = "/cmd_vel";
    std::string odom_topic = "/odom";
    std::string odom_frame = "odom";
    std::string base_frame = "base_link";
    double rate = 100;  // odometry messages per second
    bool publish_odom = true;
    bool world_source = true;  // pose in the world frame, else from the spawn pose on
    double wheel_separation = 0.1, wheel_diameter = 0.04;
};

struct LaserSpec {
    std::string name, topic, frame_id;
    Pose pose;  // in the base frame
    int samples = 360;
    double min_angle = -M_PI / 2, max_angle = M_PI / 2;
    double range_min = 0.02, range_max = 10;
    double rate = 10;
};

struct RobotModel {
    std::string name, source;
    std::string base_link;
    std::vector<Prism> visuals;     // in the base frame
    std::vector<Prism> collisions;  // in the base frame
    double radius = 0.01;           // of the footprint circle about the base origin
    double zmin = 0, zmax = 0;      // height range of the collision bodies
    std::optional<DriveSpec> drive;
    std::vector<LaserSpec> lasers;
    std::vector<CameraParams> cameras;  // poses in the base frame
    std::vector<std::string> warnings;
};

// Throws ModelFileError naming `source` and what is wrong.
RobotModel parse_robot_model(const std::string& text, const std::string& source);

}  // namespace sim
