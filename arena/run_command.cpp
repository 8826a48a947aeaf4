/*
 * Runs a command and blocks until it ends, with its output forwarded to the station's own; a
 * failed start or a timeout is reported.
 */
#include "run_command.h"

#include <QProcess>

#include "common/guard.h"

namespace station {

void run_and_wait(const Command& command, int timeout_ms) {
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.start(command.program, command.arguments);
    if (!process.waitForStarted(timeout_ms)) {
        common::report_error(command.program.toStdString(),
                             "cannot run: " + process.errorString().toStdString());
        return;
    }
    // The timeout applies separately to the start, the run and the wait after the kill.
    if (!process.waitForFinished(timeout_ms)) {
        common::report_error(command.program.toStdString(), "did not end in time; stopped");
        process.kill();
        process.waitForFinished(timeout_ms);
    }
}

}  // namespace station
