#pragma once

// The robot camera viewer: shows "/camera_urdf/image_raw" in the window "camera_urdf".
// Once the user has closed the window, the next frame ends the subscription for good.

#include "camera_viewer.h"

namespace cameras {

class Camera_urdf : public ImageViewer {
public:
    static constexpr const char* window_name = "camera_urdf";
    static constexpr int window_x = 850;
    static constexpr int window_y = 0;

    Camera_urdf();

    using ImageViewer::get_range;
    void get_range(const rosdds::ImageFrame& frame) override;
};

}  // namespace cameras
