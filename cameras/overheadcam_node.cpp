// The overhead camera viewer program.

#include "camera_viewer.h"
#include "camera_world.h"

int main() { return cameras::viewer_main<cameras::Camera_world>("overheadcam_node"); }
