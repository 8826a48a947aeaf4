/*
 * Runs one command to its end with a time limit, forwarding its output, and reports on standard
 * error when it cannot start or does not end in time.
 */
#include "station_life/run_command.h"

#include <QProcess>

#include "common/guard.h"
#include "sim_link/sim_commands_qt.h"
#include "station_life/ends_with_station.h"

namespace station {

void run_and_wait(const telemetry::Command& command, int timeout_ms) {
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    end_with_station(process);
    start_command(process, command);
    if (!process.waitForStarted(timeout_ms)) {
        common::report_error(command.program, "cannot run: " + process.errorString().toStdString());
        return;
    }
    if (!process.waitForFinished(timeout_ms)) {
        common::report_error(command.program, "did not end in time; stopped");
        process.kill();
        // Waits again after the kill so the child has ended before the QProcess goes out of scope.
        process.waitForFinished(timeout_ms);
    }
}

}  // namespace station
