#pragma once

// The command lines of gzserver (and gazebo) and of gz.

#include <stdexcept>
#include <string>
#include <vector>

namespace sim {

class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct ServerOptions {
    bool help = false, version = false, verbose = false, paused = false;
    std::vector<std::string> plugins;
    std::string world;  // empty: the empty world
};

// Throws UsageError naming the fault. An argument that starts with "-" and holds blanks
// ("--verbose -s libgazebo_ros_init.so") counts as the words it holds.
ServerOptions parse_server_options(const std::vector<std::string>& args);
std::string server_usage(const std::string& program);

struct GzCommand {
    enum Kind {
        help,
        model_spawn,
        model_delete,
        model_info,
        world_reset,
        world_pause,
        world_step,
        stats
    } kind = help;
    std::string name, file;
    double x = 0, y = 0, z = 0, roll = 0, pitch = 0, yaw = 0;
    bool reset_time = false, reset_models = false;
    bool pause = false;
    std::string topic;  // help: which help text
};

GzCommand parse_gz_command(const std::vector<std::string>& args);
std::string gz_usage(const std::string& topic);

// Whole text as a finite number, else UsageError naming `what`.
double parse_number(const std::string& text, const std::string& what);

}  // namespace sim
