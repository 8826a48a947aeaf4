#pragma once

#include "geometry.h"
#include "xml_read.h"

#include <string>

namespace sim {

// A camera sensor with its ROS camera plug-in. The pose is the sensor's frame: x forward,
// y left, z up.
struct CameraParams {
    std::string name;
    std::string topic;  // empty when no ROS camera plug-in publishes it
    std::string frame_id;
    Pose pose;
    double hfov = 1.047;
    int width = 320, height = 240;
    double rate = 30;
    double near_clip = 0.1, far_clip = 100;
};

// Reads a <sensor type="camera"> element; `frame` places the sensor's parent link,
// `link_name` is the default frame id.
CameraParams read_camera_sensor(const XmlReader& reader, const pugi::xml_node& sensor,
                                const Pose& frame, const std::string& link_name);

}  // namespace sim
