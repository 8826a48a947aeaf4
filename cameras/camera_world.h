#pragma once

// The overhead camera viewer: shows "/camera_world/image_raw" in the window "camera_world".
// A closed window comes back with the next frame.

#include <rosdds/image.h>
#include <rosdds/rosdds.h>

#include "camera_viewer.h"

#include <cstdint>

namespace cameras {

class Camera_world {
public:
    static constexpr const char* window_name = "camera_world";
    static constexpr int window_x = 0;
    static constexpr int window_y = 0;

    Camera_world();

    void get_range(const sensor_msgs::msg::Image& msg);
    void get_range(const rosdds::ImageFrame& frame);  // what the subscription delivers
    void ros_spin();
    bool spin_failed() const { return spin_failed_; }
    // Frames dropped: cut short, or of sizes that do not fit.
    std::uint64_t dropped_frames() const { return sub ? sub->get_dropped_count() : 0; }

private:
    rosdds::Node::SharedPtr node;
    rosdds::Subscription<rosdds::ImageFrame>::SharedPtr sub;
    bool spin_failed_ = false;
};

}  // namespace cameras
