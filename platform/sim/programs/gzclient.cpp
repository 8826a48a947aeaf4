// gzclient [--verbose]: the simulator's window with the overhead view.

#include "common/guard.h"
#include "master_uri.h"
#include "overhead_window.h"

#include <QApplication>

#include <cstring>
#include <iostream>

static int run_gzclient(int argc, char** argv) {
    // The scan stops at the first help or unknown option, so "--bad --help" exits with 2.
    // --verbose is the only other word accepted.
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "-h") || !std::strcmp(argv[i], "--help")) {
            std::cout
                << "Usage: gzclient [--verbose]\n"
                   "Shows the world of the simulator server at GAZEBO_MASTER_URI from above.\n";
            return 0;
        }
        if (std::strcmp(argv[i], "--verbose") != 0) {
            std::cerr << "gzclient: unknown option \"" << argv[i] << "\"; see gzclient --help\n";
            return 2;
        }
    }
    sim::MasterAddress address;
    // The address is read before QApplication is made, so a bad address ends the program with 1
    // before any window exists.
    try {
        address = sim::master_address();
    } catch (const std::exception& e) {
        std::cerr << "gzclient: " << e.what() << "\n";
        return 1;
    }
    QApplication app(argc, argv);
    sim::OverheadWindow window(address);
    window.show();
    return app.exec();
}

int main(int argc, char** argv) {
    return common::run_main("gzclient", [&] { return run_gzclient(argc, argv); });
}
