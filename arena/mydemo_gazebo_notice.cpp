// Simulation link: a program that cannot be started, a program that ends on its own while the
// simulation runs and a robot command that fails are said in the window, without waiting for
// the user, and the window goes back to a state from which the user can go on.
#include <QCoreApplication>
#include <QFileInfo>
#include <QPushButton>

#include "common/guard.h"
#include "mydemo.h"
#include "user_dialogs.h"

namespace {
const QString program_title = QStringLiteral("程序启动失败");
const QString robot_title = QStringLiteral("机器人生成失败");
const QString ended_title = QStringLiteral("仿真程序已结束");
}  // namespace

void Mydemo::gazebo_program_failed(QProcess& process) {
    common::guard("gazebo_program_failed", [&] {
        const QString file = process.program();
        const QString name = QFileInfo(file).fileName();
        const bool found = file.contains(QLatin1Char('/'));
        const QString own = QCoreApplication::applicationDirPath();
        QString what;
        if (&process == process_gazebo_world.get()) {
            // Nothing else of this start follows; the window is idle again.
            gazebo_start_failed = gazebo_start_count;
            what = found
                       ? QStringLiteral(
                             "The simulator %1 cannot be started: %2.\n\n"
                             "Make it runnable, or install the simulator "
                             "(Gazebo 11), then press 启动仿真 again.")
                             .arg(file, process.errorString())
                       : QStringLiteral(
                             "The simulator %1 cannot be started: it is not installed "
                             "(not on PATH) and the project's stand-in is not built "
                             "(looked for in %2).\n\nInstall the simulator (Gazebo "
                             "11), or build the stand-in with tools/build.sh "
                             "station_programs, then start the station again (it "
                             "looks for its programs when it starts).")
                             .arg(name, station::stand_in_folders(own).join(QStringLiteral(", ")));
        } else {
            what = QStringLiteral(
                       "The camera viewer %1 cannot be started: %2 (%3).\n\nThe "
                       "station's viewers belong beside its program: build them with "
                       "tools/build.sh station_programs (or install the station "
                       "again), then try again.")
                       .arg(name, file, process.errorString());
        }
        station::show_notice(this, program_title, what);
        if (&process == process_gazebo_world.get()) {
            ui_enable_init(1);
        } else if (&process == process_gazebo_camera_world.get() && groupBox->isEnabled()) {
            // A headless start without its overhead view: cleaned up, as the clean-up
            // button does.
            arena_btn_reset_bg->click();
        }
    });
}

void Mydemo::gazebo_command_failed(const QStringList& cmd, const QString& why) {
    common::guard("gazebo_command_failed", [&] {
        // A failed delete (no robot to delete) is told on standard error only.
        if (!cmd.contains(QStringLiteral("-f"))) return;
        common::report_error("robot spawn", why.toStdString());
        station::show_notice(
            this, robot_title,
            QStringLiteral("The robot was not put into the simulation:\n%1\n\nPress 重设机器人 to "
                           "try again. If the simulator does not run, press 清理后台进程, then "
                           "启动仿真.")
                .arg(why));
    });
}

void Mydemo::gazebo_program_ended(QProcess& process, int exit_code, QProcess::ExitStatus status,
                                  const QString& why) {
    common::guard("gazebo_program_ended", [&] {
        // The clean-up's kills may meet a program started again before they ran.
        if (ended || thread_clear->isRunning()) return;
        common::report_error("simulation", why.toStdString());
        QString what;
        if (&process == process_gazebo_world.get()) {
            // No robot any more: the contest clock stops where it is, the times and scores stay.
            const bool timing = timer_clock.state() == contest::ContestClock::State::timing;
            timer_stop();
            what = QStringLiteral(
                       "The simulator ended while the station was running: %1\n\n%2"
                       "Press 清理后台进程, then 启动仿真 to start the simulation again.")
                       .arg(why, timing ? QStringLiteral("The contest clock is stopped; the "
                                                         "times and scores stay as they are "
                                                         "(保存 keeps them; the clean-up "
                                                         "resets them).\n\n")
                                        : QString());
        } else if (status == QProcess::CrashExit || exit_code != 0) {
            // A viewer whose window the user closed ends with status 0: nothing to say.
            what = QStringLiteral(
                       "A camera viewer ended while the station was running: %1\n\n"
                       "Press 清理后台进程, then 启动仿真 to start the simulation and its "
                       "viewers again.")
                       .arg(why);
        } else {
            return;
        }
        station::show_notice(this, ended_title, what);
    });
}
