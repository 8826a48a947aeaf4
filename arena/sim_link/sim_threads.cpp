/*
 * Runs the simulation link's work off the GUI thread. Thread_gazebo_temp repeats a command through
 * run_once until it succeeds, is ended, cannot start or runs out of retry time, and it passes the
 * command's error output on while folding repeated messages into a count. end_command sets the
 * atomic `stop`, which the 50 ms poll and the pause both check. Thread_clear runs the kill list,
 * and Thread_ros spins a node. setcmd and setnode store their values under the mutex, and run
 * copies them once at its start.
 */
#include "sim_link/sim_threads.h"

#include <QDeadlineTimer>
#include <QFileInfo>
#include <QMutexLocker>
#include <QProcess>

#include <cstdio>
#include <string>

#include "common/guard.h"
#include "rosdds/rosdds.h"
#include "sim_link/sim_commands_qt.h"
#include "station_life/ends_with_station.h"
#include "station_life/process_watch.h"
#include "station_life/run_command.h"
#include "telemetry/sim_commands.h"

namespace {

// A start failure leaves `started` false with `why` set; an end by end_command sets `ended` and
// leaves `why` empty.
struct RunOutcome {
    bool done = false;    // ended with status 0
    bool ended = false;   // ended by end_command
    bool started = true;  // the program could be started
    QString why;          // what went wrong, for the report
    QByteArray errors;    // its error output
};

// Runs `command` once; its error output is kept for the caller to pass on.
RunOutcome run_once(const QStringList& command, const std::atomic<bool>& stop) {
    RunOutcome outcome;
    QProcess process;
    // Standard output goes straight to the station's own; standard error is captured so that run()
    // can fold repeats.
    process.setProcessChannelMode(QProcess::ForwardedOutputChannel);
    station::end_with_station(process);
    process.start(command.first(), command.mid(1));
    if (!process.waitForStarted(-1)) {
        outcome.started = false;
        outcome.why = QStringLiteral("无法运行 %1：%2").arg(command.first(), process.errorString());
        common::report_error(command.first().toStdString(), outcome.why.toStdString());
        return outcome;
    }
    QByteArray& errors = outcome.errors;
    auto pass_on = [&] { errors += process.readAllStandardError(); };
    // Each 50 ms wait also collects error output and checks `stop`, so end_command takes effect
    // within about 50 ms.
    while (!process.waitForFinished(50)) {
        pass_on();
        // waitForFinished also returns false when the process is no longer running, so without
        // this check the loop would never end.
        if (process.state() == QProcess::NotRunning) break;
        if (stop) {
            process.kill();
            process.waitForFinished(-1);
            outcome.ended = true;
            return outcome;
        }
    }
    pass_on();
    // A crash counts as a failure even with exit code 0.
    outcome.done = process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    if (!outcome.done) {
        outcome.why = station::end_text(QFileInfo(command.first()).fileName(), process.exitCode(),
                                        process.exitStatus(), errors);
    }
    return outcome;
}

}  // namespace

Thread_gazebo_temp::~Thread_gazebo_temp() { end_command(); }

void Thread_gazebo_temp::setcmd(const QStringList& command, int retry) {
    QMutexLocker lock(&mutex);
    cmd = command;
    retry_ms = retry;
}

void Thread_gazebo_temp::end_command() {
    // When the thread is not running, `stop` stays false, so the next run is not ended at once.
    if (!isRunning()) return;
    stop = true;
    wait();
    // Reset after wait() so a later start runs normally.
    stop = false;
}

void Thread_gazebo_temp::run() {
    QStringList command;
    int retry = 0;
    {
        QMutexLocker lock(&mutex);
        command = cmd;
        retry = retry_ms;
    }
    if (command.isEmpty()) return;
    // A retry of 0 gives a deadline that has already expired, so the command runs once.
    const QDeadlineTimer give_up(retry);
    RunOutcome outcome;
    // The tries' error output reaches the station's own, a try that says what the one before
    // said only counted.
    QByteArray said;
    int repeats = 0;
    const auto say_repeats = [&] {
        if (repeats == 0) return;
        common::report_error(QFileInfo(command.first()).fileName().toStdString(),
                             "the same message " + std::to_string(repeats) + " more time" +
                                 (repeats == 1 ? "" : "s"));
        repeats = 0;
    };
    // say_repeats also runs on each return, including the early return after a stop, so a pending
    // count is never lost.
    const auto ends = common::ScopeExit(say_repeats);
    for (;;) {
        outcome = run_once(command, stop);
        // Output identical to the last output printed is only counted: three tries with the same
        // text print it once, then "the same message 2 more times".
        if (!outcome.errors.isEmpty() && outcome.errors == said) {
            ++repeats;
        } else if (!outcome.errors.isEmpty()) {
            say_repeats();
            std::fwrite(outcome.errors.constData(), 1, std::size_t(outcome.errors.size()), stderr);
            std::fflush(stderr);
            said = outcome.errors;
        }
        // The deadline is checked only after a try, so the last try may start just before it and
        // run past it.
        if (outcome.done || outcome.ended || !outcome.started || give_up.hasExpired()) break;
        // A pause before the next try, cut short by end_command.
        const QDeadlineTimer pause(500);
        while (!pause.hasExpired() && !stop) QThread::msleep(20);
        // An end during the pause returns without emitting `failed`.
        if (stop) return;
    }
    // Emitted on the worker thread; receivers that live in the GUI thread get it queued by
    // default.
    if (!outcome.done && !outcome.ended) emit failed(command, outcome.why);
}

Thread_clear::~Thread_clear() { wait(); }

void Thread_clear::run() {
    // Each command is waited for before the next, and nothing interrupts the list; the destructor
    // waits for all of it.
    for (const telemetry::Command& command : telemetry::kill_list()) station::run_and_wait(command);
}

Thread_ros::~Thread_ros() {
    if (isRunning()) {
        // shutdown makes the spin return, without which wait() would block.
        rosdds::shutdown();
        wait();
    }
}

void Thread_ros::setnode(std::shared_ptr<rosdds::Node> n) {
    QMutexLocker lock(&mutex);
    node = std::move(n);
}

void Thread_ros::run() {
    std::shared_ptr<rosdds::Node> spun;
    {
        QMutexLocker lock(&mutex);
        spun = node;
    }
    // Without a node set beforehand, the thread ends at once.
    if (!spun) return;
    common::guard("ROS 2 spin thread", [&] { rosdds::spin(spun); });
}
