#include "camera_urdf.h"

#include <picture/picture.h>
#include <rosdds/image.h>

namespace cameras {

Camera_urdf::Camera_urdf()
    : node(std::make_shared<rosdds::Node>("camera_urdf")),
      sub(node->create_subscription<rosdds::ImageFrame>(
          "/camera_urdf/image_raw", 10,
          [this](const rosdds::ImageFrame& frame) { get_range(frame); })) {
    wake_spin_on_messages(*sub);
}

void Camera_urdf::get_range(const sensor_msgs::msg::Image& msg) {
    get_range(rosdds::frame_of(msg));
}

void Camera_urdf::get_range(const rosdds::ImageFrame& frame) {
    rosdds::checked_channels(frame);
    if (!picture::windowExists(window_name)) {
        sub.reset();  // closed by the user: no more frames, and the window stays closed
        return;
    }
    show_frame(window_name, frame);
}

void Camera_urdf::ros_spin() { spin_failed_ = !spin_and_serve(*node, "robotcam_node"); }

}  // namespace cameras
