// gz COMMAND [options]: the control tool of the simulator server.

#include "common/guard.h"
#include "gz_client.h"
#include "master_uri.h"

#include <iostream>

static int run_gz(int argc, char** argv) {
    sim::MasterAddress address;
    // A bad master address ends the tool with code 1 before any command runs.
    try {
        address = sim::master_address();
    } catch (const std::exception& e) {
        std::cerr << "gz: " << e.what() << "\n";
        return 1;
    }
    // Output is printed only after the command finishes, and then its exit code is returned.
    const sim::GzOutcome outcome =
        sim::run_gz(std::vector<std::string>(argv + 1, argv + argc), address);
    std::cout << outcome.out;
    std::cerr << outcome.err;
    return outcome.exit_code;
}

int main(int argc, char** argv) {
    return common::run_main("gz", [&] { return run_gz(argc, argv); });
}
