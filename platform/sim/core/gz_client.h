#pragma once

// The client side of the gz control protocol: what the gz tool does for one command line.

#include "master_uri.h"

#include <string>
#include <vector>

namespace sim {

struct GzOutcome {
    int exit_code = 0;
    std::string out, err;  // for standard output and standard error
};

GzOutcome run_gz(const std::vector<std::string>& args, const MasterAddress& server);

}  // namespace sim
