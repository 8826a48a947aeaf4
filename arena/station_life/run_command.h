#pragma once

#include "telemetry/command.h"

namespace station {

// Runs a short command (no shell) and waits for it to end; its exit status is not looked
// at. A command that does not end within `timeout_ms` is killed. Reports a command that
// cannot be started on standard error.
void run_and_wait(const telemetry::Command& command, int timeout_ms = 10000);

}  // namespace station
