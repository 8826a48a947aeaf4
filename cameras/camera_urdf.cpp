#include "camera_urdf.h"

#include <picture/picture.h>
#include <rosdds/image.h>

#include "program_names/program_names.h"

namespace cameras {

Camera_urdf::Camera_urdf()
    : ImageViewer("camera_urdf", "/camera_urdf/image_raw", program_names::robot_viewer) {}

void Camera_urdf::get_range(const rosdds::ImageFrame& frame) {
    rosdds::checked_channels(frame);
    if (!picture::windowExists(window_name)) {
        sub.reset();  // closed by the user: no more frames, and the window stays closed
        return;
    }
    show_frame(window_name, frame);
}

}  // namespace cameras
