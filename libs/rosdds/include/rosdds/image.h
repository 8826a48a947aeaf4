#pragma once

// Conversion between sensor_msgs Image messages and OpenCV pictures.

#include <rosdds/msg/sensor_msgs.h>

#include <opencv2/core.hpp>

namespace rosdds {

// A BGR copy (CV_8UC3) of an image of encoding "rgb8", "bgr8", "rgba8", "bgra8" or "mono8".
// Throws rosdds::Error for any other encoding, an empty image, or rows and data whose sizes do
// not match width, height and step.
cv::Mat image_to_bgr8(const sensor_msgs::msg::Image& msg);

// An Image message of encoding "bgr8" holding a copy of `bgr` (CV_8UC3).
// Throws rosdds::Error for a picture of another type.
sensor_msgs::msg::Image bgr8_to_image(const cv::Mat& bgr, const std_msgs::msg::Header& header = {});

}  // namespace rosdds
