#pragma once

#include "telemetry/command.h"

namespace contest {

// python3 contest.py / pkill -9 -f contest.py
telemetry::Command contest_start_command();
telemetry::Command contest_kill_command();

// python3 debug.py / pkill -9 -f debug.py
telemetry::Command debug_start_command();
telemetry::Command debug_kill_command();

}  // namespace contest
