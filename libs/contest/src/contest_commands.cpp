/*
 * Builds the commands that start the contest and debug programs under python3, and the commands
 * that stop them by matching their command line, each from a program file named in telemetry.
 */
#include "contest/contest_commands.h"

namespace contest {

using telemetry::Command;

Command contest_start_command() { return {"python3", {telemetry::contest_program_file}}; }

Command contest_kill_command() {
    return telemetry::kill_by_command_line(telemetry::contest_program_file);
}

Command debug_start_command() { return {"python3", {telemetry::debug_program_file}}; }

Command debug_kill_command() {
    return telemetry::kill_by_command_line(telemetry::debug_program_file);
}

}  // namespace contest
