/*
 * Builds process commands: the editor, python3 runs, and pkill kills matched against the full
 * command line, with pattern_literal escaping names so they match literally inside those patterns.
 */
#include "telemetry/command.h"

namespace telemetry {

Command kill_by_command_line(const std::string& pattern) {
    return {"pkill", {"-9", "-f", pattern}};
}

Command kill_program(const std::string& name) {
    // The name must be the first word, with or without a leading directory: "/opt/x/robotcam_node
    // -a" matches, "robotcam_node2" does not.
    return kill_by_command_line("^([^ ]*/)?" + pattern_literal(name) + "( |$)");
}

Command editor_command(const std::string& path) { return {"code", {path}}; }

Command contestant_start(const std::string& file) { return {"python3", {file}}; }

Command contestant_kill(const std::string& file) {
    return kill_by_command_line("^([^ ]*/)?python3(\\.[0-9]+)? " + pattern_literal(file) + "$");
}

std::string pattern_literal(const std::string& text) {
    std::string out;
    for (const char c : text) {
        const auto u = static_cast<unsigned char>(c);
        // Bytes 0x80 and above pass unescaped, keeping multibyte UTF-8 names whole; every other
        // byte that is not a letter, digit or underscore gets a backslash.
        const bool plain = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') ||
                           (u >= '0' && u <= '9') || u == '_' || u >= 0x80;
        if (!plain) out += '\\';
        out += c;
    }
    return out;
}

}  // namespace telemetry
