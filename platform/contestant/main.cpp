// contestant_mouse: the sample contestant's robot program, behind contest.py and debug.py.

#include "common/guard.h"
#include "contest_mode.h"
#include "debug_mode.h"
#include "program_options.h"
#include "signal_stop.h"

#include <rosdds/rosdds.h>

#include <exception>
#include <iostream>

// Exit codes: 2 for bad options (with the usage on standard error), 0 for help, the mode's own
// result otherwise, and 1 when a topic error or another std::exception escapes a mode.
static int run_contestant(int argc, char** argv) {
    using namespace contestant;
    catch_end_signals();
    Options options;
    try {
        // argv[0], the program path, is left out of the parsed arguments.
        options = parse_options(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const UsageError& e) {
        std::cerr << "contestant_mouse: " << e.what() << "\n" << usage();
        return 2;
    }
    try {
        switch (options.mode) {
            case Options::help:
                std::cout << usage();
                return 0;
            case Options::contest:
                return run_contest(options);
            case Options::debug:
                return run_debug();
        }
    } catch (const rosdds::Error& e) {
        std::cerr << "contestant_mouse: ROS 2 topics failed: " << e.what() << std::endl;
    } catch (const std::exception& e) {
        std::cerr << "contestant_mouse: " << e.what() << std::endl;
    }
    return 1;
}

int main(int argc, char** argv) {
    return common::run_main("contestant_mouse", [&] { return run_contestant(argc, argv); });
}
