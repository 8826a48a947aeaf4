/*
 * Camera_world gives ImageViewer its window name, topic and program name, and passes each received
 * frame to show_frame.
 */
#include "camera_world.h"

#include <rosdds/image.h>

#include "program_names/program_names.h"

namespace cameras {

Camera_world::Camera_world()
    : ImageViewer("camera_world", "/camera_world/image_raw", program_names::overhead_viewer) {}

void Camera_world::get_range(const rosdds::ImageFrame& frame) { show_frame(window_name, frame); }

}  // namespace cameras
