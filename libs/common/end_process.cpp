/*
 * Ends a QProcess in two stages, SIGTERM and then SIGKILL, each followed by a bounded wait; the
 * outcome comes from the process state, not from the wait's return value.
 */
#include "common/end_process.h"

#include <QProcess>

#include <signal.h>

namespace common {

namespace {
void send(QProcess& process, int number, EndTarget target) {
    if (target == EndTarget::group) {
        const qint64 pid = process.processId();
        // A negative pid signals the whole group; the pid > 0 check keeps kill(0) from signalling
        // this program's own group.
        if (pid > 0) ::kill(-static_cast<pid_t>(pid), number);
    } else if (number == SIGTERM) {
        process.terminate();
    } else {
        process.kill();
    }
}

bool ended(QProcess& process, int wait_ms) {
    // false also when it ended before the wait began: the state tells.
    process.waitForFinished(wait_ms);
    return process.state() == QProcess::NotRunning;
}
}  // namespace

bool end_process(QProcess& process, int grace_ms, int kill_wait_ms, EndTarget target) {
    if (process.state() == QProcess::NotRunning) return true;
    send(process, SIGTERM, target);
    if (ended(process, grace_ms)) return true;
    send(process, SIGKILL, target);
    return ended(process, kill_wait_ms);
}

}  // namespace common
