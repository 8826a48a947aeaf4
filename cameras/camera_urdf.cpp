#include "camera_urdf.h"

#include "camera_viewer.h"

#include <picture/picture.h>
#include <rosdds/image.h>

namespace cameras {

Camera_urdf::Camera_urdf()
    : node(std::make_shared<rosdds::Node>("camera_urdf")),
      sub(node->create_subscription<sensor_msgs::msg::Image>(
          "/camera_urdf/image_raw", 10,
          [this](const sensor_msgs::msg::Image& msg) { get_range(msg); })) {}

void Camera_urdf::get_range(const sensor_msgs::msg::Image& msg) {
    cv::Mat frame = rosdds::image_to_bgr8(msg);
    if (!picture::windowExists(window_name)) {
        sub.reset();  // closed by the user: no more frames, and the window stays closed
        return;
    }
    show_frame(window_name, frame);
}

void Camera_urdf::ros_spin() { spin_failed_ = !spin_and_serve(*node, "robotcam_node"); }

}  // namespace cameras
