/*
 * Runs blocking work on Qt threads: an external command, the kill list and a ROS 2 spin. Each run
 * copies its input under the mutex, so setcmd and setnode set what the next run uses. The
 * destructors block: the command's process is killed, EndProcesses terminates each listed process
 * that still runs, and the ROS thread shuts ROS down first.
 */
#include "sim_threads.h"

#include <QMutexLocker>
#include <QProcess>

#include "common/guard.h"
#include "rosdds/rosdds.h"
#include "run_command.h"
#include "sim_commands_qt.h"
#include "telemetry/sim_commands.h"

Thread_gazebo_temp::~Thread_gazebo_temp() { end_command(); }

void Thread_gazebo_temp::setcmd(const QStringList& command) {
    QMutexLocker lock(&mutex);
    cmd = command;
}

void Thread_gazebo_temp::end_command() {
    if (!isRunning()) return;
    stop = true;
    wait();
    // Reset only after wait, so that a later run is not stopped at once.
    stop = false;
}

void Thread_gazebo_temp::run() {
    QStringList command;
    {
        QMutexLocker lock(&mutex);
        command = cmd;
    }
    if (command.isEmpty()) return;
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.start(command.first(), command.mid(1));
    if (!process.waitForStarted(-1)) {
        common::report_error(command.first().toStdString(),
                             "cannot run: " + process.errorString().toStdString());
        return;
    }
    // Polls every 50 ms so that the stop flag set by end_command is seen while the command runs.
    while (!process.waitForFinished(50)) {
        if (process.state() == QProcess::NotRunning) break;
        if (stop) {
            process.kill();
            process.waitForFinished(-1);
            break;
        }
    }
}

Thread_clear::~Thread_clear() { wait(); }

void Thread_clear::run() {
    for (const telemetry::Command& command : telemetry::kill_list()) station::run_and_wait(command);
}

EndProcesses::~EndProcesses() {
    for (QProcess* p : processes) {
        if (p->state() == QProcess::NotRunning) continue;
        p->terminate();
        // Terminate, then kill after 3 s, so one process can take up to 6 s.
        if (!p->waitForFinished(3000)) {
            p->kill();
            p->waitForFinished(3000);
        }
    }
}

Thread_ros::~Thread_ros() {
    if (isRunning()) {
        // Shutdown comes before wait so that the spin in run can return.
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
    if (!spun) return;
    common::guard("ROS 2 spin thread", [&] { rosdds::spin(spun); });
}
