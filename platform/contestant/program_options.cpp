/*
 * Reads the arguments with one index in two loops: the first skips words until a mode word, the
 * second reads the options after it. A mode is either the plain word or any path whose file name
 * is contest.py or debug.py. Words before the mode are ignored. Every error is a UsageError naming
 * the argument.
 */
#include "program_options.h"

#include <common/number_parse.h>

#include <optional>

namespace contestant {

namespace {

// The part after the last slash, e.g. "x/contest.py" gives "contest.py"; a text with no slash
// comes back whole.
std::string file_name(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

double positive_number(const std::string& option, const std::string& text) {
    const std::optional<double> value = common::parse_real(text);
    // Text that does not parse, zero and negative values are all rejected, e.g. "0" or "-1".
    if (!value || *value <= 0) {
        throw UsageError(option + " needs a positive number, got \"" + text + "\"");
    }
    return *value;
}

int positive_whole(const std::string& option, const std::string& text) {
    const std::optional<int> value = common::parse_whole(text);
    if (!value || *value <= 0) {
        throw UsageError(option + " needs a positive whole number, got \"" + text + "\"");
    }
    return *value;
}

}  // namespace

Options parse_options(const std::vector<std::string>& args) {
    Options options;
    std::size_t i = 0;
    bool have_mode = false;
    for (; i < args.size() && !have_mode; ++i) {
        const std::string& a = args[i];
        // Help before any mode returns the options as default-constructed, without looking
        // further.
        if (a == "--help" || a == "-h") return options;
        const std::string name = file_name(a);
        if (a == "contest" || name == "contest.py") {
            options.mode = Options::contest;
            have_mode = true;
        } else if (a == "debug" || name == "debug.py") {
            options.mode = Options::debug;
            have_mode = true;
        }
    }
    // Only help words or words that are not modes came before this point.
    if (!have_mode) throw UsageError("no mode given: start it as contest or debug");
    for (; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--help" || a == "-h") {
            // Help after the mode replaces that mode and ends parsing.
            options.mode = Options::help;
            return options;
        }
        const bool contest_option = a == "--speed" || a == "--turn-rate" || a == "--runs";
        if (!contest_option) throw UsageError("unknown option \"" + a + "\"");
        // Debug mode accepts no options, so any of these is an error there.
        if (options.mode != Options::contest) {
            throw UsageError(a + " applies to contest mode only");
        }
        // An option given last with no value, e.g. "--runs" alone, fails here.
        if (i + 1 >= args.size()) throw UsageError(a + " needs a value");
        // The value is consumed, so the loop goes on after it. An option given twice keeps its
        // last value.
        const std::string& value = args[++i];
        if (a == "--speed") {
            options.speed = positive_number(a, value);
        } else if (a == "--turn-rate") {
            options.turn_rate = positive_number(a, value);
        } else {
            options.runs = positive_whole(a, value);
        }
    }
    return options;
}

std::string usage() {
    return "usage: contestant_mouse contest [--speed M/S] [--turn-rate RAD/S] [--runs N]\n"
           "       contestant_mouse debug\n"
           "contest: explores the maze from the start cell with the laser and drives to a\n"
           "  centre cell (flood fill on the walls seen so far). Each further run first goes\n"
           "  back to the start cell, exploring on the way, then to the centre over the sides\n"
           "  seen open. Defaults: --speed 0.3 --turn-rate 2.0 --runs 1.\n"
           "debug: carries out the control commands on /mycontrol (straight runs, calibration\n"
           "  turns, rotations) one after the other.\n"
           "The robot's topics are /odom, /scan and /cmd_vel on the DDS domain ROS_DOMAIN_ID.\n"
           "contest.py and debug.py in the project folder start it as python3 contest.py and\n"
           "python3 debug.py.\n";
}

}  // namespace contestant
