// The robot camera viewer program.

#include "camera_urdf.h"
#include "camera_viewer.h"
#include "common/guard.h"

int main() {
    return common::run_main("robotcam_node", [] {
        return cameras::viewer_main<cameras::Camera_urdf>("robotcam_node");
    });
}
