// The overhead camera viewer program.

#include "camera_viewer.h"
#include "camera_world.h"
#include "common/guard.h"

int main() {
    return common::run_main("overheadcam_node", [] {
        return cameras::viewer_main<cameras::Camera_world>("overheadcam_node");
    });
}
