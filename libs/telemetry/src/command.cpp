#include "telemetry/command.h"

namespace telemetry {

Command kill_by_command_line(const std::string& pattern) {
    return {"pkill", {"-9", "-f", pattern}};
}

}  // namespace telemetry
