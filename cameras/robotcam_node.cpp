// The robot camera viewer program.

#include "camera_urdf.h"
#include "camera_viewer.h"
#include "common/guard.h"
#include "program_names/program_names.h"

int main() {
    return common::run_main(program_names::robot_viewer, [] {
        // viewer_main's result becomes the exit status; the lambda lets run_main catch anything it
        // throws.
        return cameras::viewer_main<cameras::Camera_urdf>(program_names::robot_viewer);
    });
}
