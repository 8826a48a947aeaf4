#pragma once

#include <string>
#include <vector>

namespace telemetry {

// An outside program and its arguments, for a process started without a shell.
struct Command {
    std::string program;
    std::vector<std::string> arguments;

    bool operator==(const Command& other) const {
        return program == other.program && arguments == other.arguments;
    }
    bool operator!=(const Command& other) const { return !(*this == other); }
};

// The contestant's programs, run as "python3 FILE" in the project folder and stopped by a
// match on the file name.
inline constexpr const char* contest_program_file = "contest.py";
inline constexpr const char* debug_program_file = "debug.py";

// "pkill -9 -f PATTERN": signal 9 to every process whose command line matches PATTERN.
Command kill_by_command_line(const std::string& pattern);

}  // namespace telemetry
