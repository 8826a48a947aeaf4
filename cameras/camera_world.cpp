#include "camera_world.h"

#include "camera_viewer.h"

#include <rosdds/image.h>

namespace cameras {

Camera_world::Camera_world()
    : node(std::make_shared<rosdds::Node>("camera_world")),
      sub(node->create_subscription<sensor_msgs::msg::Image>(
          "/camera_world/image_raw", 10,
          [this](const sensor_msgs::msg::Image& msg) { get_range(msg); })) {}

void Camera_world::get_range(const sensor_msgs::msg::Image& msg) {
    show_frame(window_name, rosdds::image_to_bgr8(msg));
}

void Camera_world::ros_spin() { spin_failed_ = !spin_and_serve(*node, "overheadcam_node"); }

}  // namespace cameras
