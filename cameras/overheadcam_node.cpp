// The overhead camera viewer program.

#include "camera_viewer.h"
#include "camera_world.h"
#include "common/guard.h"
#include "program_names/program_names.h"

int main() {
    // run_main turns any exception that escapes the viewer into one line on standard error and
    // exit status 1.
    return common::run_main(program_names::overhead_viewer, [] {
        return cameras::viewer_main<cameras::Camera_world>(program_names::overhead_viewer);
    });
}
