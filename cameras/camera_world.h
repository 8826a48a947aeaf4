#pragma once

// The overhead camera viewer: shows "/camera_world/image_raw" in the window "camera_world".
// A closed window comes back with the next frame.

#include "camera_viewer.h"

namespace cameras {

class Camera_world : public ImageViewer {
public:
    static constexpr const char* window_name = "camera_world";
    static constexpr int window_x = 0;
    static constexpr int window_y = 0;

    Camera_world();

    using ImageViewer::get_range;
    void get_range(const rosdds::ImageFrame& frame) override;
};

}  // namespace cameras
