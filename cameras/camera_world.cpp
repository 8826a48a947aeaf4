#include "camera_world.h"

#include <rosdds/image.h>

namespace cameras {

Camera_world::Camera_world()
    : node(std::make_shared<rosdds::Node>("camera_world")),
      sub(node->create_subscription<rosdds::ImageFrame>(
          "/camera_world/image_raw", 10,
          [this](const rosdds::ImageFrame& frame) { get_range(frame); })) {
    wake_spin_on_messages(*sub);
}

void Camera_world::get_range(const sensor_msgs::msg::Image& msg) {
    get_range(rosdds::frame_of(msg));
}

void Camera_world::get_range(const rosdds::ImageFrame& frame) { show_frame(window_name, frame); }

void Camera_world::ros_spin() { spin_failed_ = !spin_and_serve(*node, "overheadcam_node"); }

}  // namespace cameras
