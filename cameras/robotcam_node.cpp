// The robot camera viewer program.

#include "camera_urdf.h"
#include "camera_viewer.h"

int main() { return cameras::viewer_main<cameras::Camera_urdf>("robotcam_node"); }
