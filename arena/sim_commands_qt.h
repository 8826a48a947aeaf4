#pragma once

// The simulator's command lines in the forms that the station's processes take.

#include <QProcess>
#include <QStringList>

#include "station_rules.h"
#include "telemetry/command.h"

// Program first, then the arguments.
QStringList command_list(const telemetry::Command& command);
station::Command station_command(const telemetry::Command& command);
// Starts the command in `process` without waiting (does nothing while it runs).
void start_command(QProcess& process, const telemetry::Command& command);
