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

// Kills the program NAME, run by its name or by its path: pkill -9 -f with a pattern that
// matches only a command line whose program is NAME (in any folder without a blank in its
// path), so that an editor open on NAME.cpp or a "tail -f NAME.log" keeps running.
Command kill_program(const std::string& name);

// "code PATH": the code editor on a file or folder.
Command editor_command(const std::string& path);

// "python3 FILE", in the project folder.
Command contestant_start(const std::string& file);

// Kills the contestant's program FILE as contestant_start runs it: pkill -9 -f with a pattern
// that matches only a command line of "python3" (by any folder, with or without its minor
// version) and FILE, so that a code editor open on the file, or any other program that merely
// mentions it, keeps running.
Command contestant_kill(const std::string& file);

// FILE with every ASCII character other than a letter, a digit or "_" taken literally in a
// pattern (a backslash before it).
std::string pattern_literal(const std::string& text);

}  // namespace telemetry
