#pragma once

// The robot camera viewer: shows "/camera_urdf/image_raw" in the window "camera_urdf".
// Once the user has closed the window, the next frame ends the subscription for good.

#include <rosdds/image.h>
#include <rosdds/rosdds.h>

#include "camera_viewer.h"

#include <cstdint>

namespace cameras {

class Camera_urdf {
public:
    static constexpr const char* window_name = "camera_urdf";
    static constexpr int window_x = 850;
    static constexpr int window_y = 0;

    Camera_urdf();

    void get_range(const sensor_msgs::msg::Image& msg);
    void get_range(const rosdds::ImageFrame& frame);  // what the subscription delivers
    void ros_spin();
    bool spin_failed() const { return spin_failed_; }
    // Frames dropped: cut short, or of sizes that do not fit (0 once the window is closed).
    std::uint64_t dropped_frames() const { return sub ? sub->get_dropped_count() : 0; }

private:
    rosdds::Node::SharedPtr node;
    rosdds::Subscription<rosdds::ImageFrame>::SharedPtr sub;
    bool spin_failed_ = false;
};

}  // namespace cameras
