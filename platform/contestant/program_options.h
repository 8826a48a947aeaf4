#pragma once

// The command line of contestant_mouse:
//   contestant_mouse contest [--speed M/S] [--turn-rate RAD/S] [--runs N]
//   contestant_mouse debug
// Started through contest.py or debug.py the program gets the Python command line
// ("python3 contest.py ..."): the first argument named contest.py or debug.py gives the
// mode, the arguments after it are the options, and those before it are skipped.

#include <stdexcept>
#include <string>
#include <vector>

namespace contestant {

class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct Options {
    enum Mode { contest, debug, help } mode = help;
    double speed = 0.3;      // m/s, contest runs
    double turn_rate = 2.0;  // rad/s, contest turns
    int runs = 1;            // contest: runs to the centre (from the second on, back first)
};

// `args` without the program's own name. Throws UsageError naming the fault.
Options parse_options(const std::vector<std::string>& args);

std::string usage();

}  // namespace contestant
