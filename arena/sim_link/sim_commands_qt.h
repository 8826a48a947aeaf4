#pragma once

// The simulator's command lines in the forms that the station's processes take.

#include <QProcess>
#include <QStringList>

#include "settings/settings.h"
#include "telemetry/command.h"

// A spawn that fails (the simulator may not answer yet) is tried again for this long.
inline constexpr int spawn_retry_ms = 20000;
// Respawn step two lets a running delete finish for this long before it ends it.
inline constexpr int delete_wait_ms = 10000;

// Program first, then the arguments.
QStringList command_list(const telemetry::Command& command);
// Starts the command in `process` without waiting (does nothing while it runs).
void start_command(QProcess& process, const telemetry::Command& command);

// Reports on standard error when the program of `process` cannot be started.
void report_start_failure(QProcess& process);

// The level's entry in section `maze` (world file) or `robot` (robot model file). Throws
// settings::Error naming the level and what to do when there is none.
QString level_entry(const settings::Settings& config, const QString& section, const QString& level);
