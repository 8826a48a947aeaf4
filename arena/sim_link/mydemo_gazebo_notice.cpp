// Simulation link: a program that cannot be started, a program that ends on its own while the
// simulation runs and a robot command that fails are said in the window, without waiting for
// the user, and the window goes back to a state from which the user can go on.
#include <QCoreApplication>
#include <QFileInfo>
#include <QPushButton>

#include "common/guard.h"
#include "menus/user_dialogs.h"
#include "window/mydemo.h"

namespace {
const QString program_title = QStringLiteral("程序启动失败");
const QString robot_title = QStringLiteral("机器人生成失败");
const QString simulator_title = QStringLiteral("仿真程序已结束");
const QString overhead_title = QStringLiteral("俯视相机程序已结束");
const QString robot_camera_title = QStringLiteral("机器人相机程序已结束");
const QString restart_advice = QStringLiteral("请按 清理后台进程，再按 启动仿真，重新开始仿真。");
const QString robot_camera_advice =
    QStringLiteral("在 视角 菜单中选择 第一视角，可以重新打开机器人相机。");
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
                             "仿真器 %1 无法启动：%2。\n\n请让它可以运行，或安装仿真器"
                             "（Gazebo 11），然后再按 启动仿真。")
                             .arg(file, process.errorString())
                       : QStringLiteral(
                             "仿真器 %1 无法启动：它没有安装（不在 PATH 上），项目的替身程序也"
                             "没有构建（查找位置：%2）。\n\n请安装仿真器（Gazebo 11），或用 "
                             "tools/build.sh station_programs 构建替身程序，然后重新启动本站"
                             "（本站在启动时查找它的程序）。")
                             .arg(name, station::stand_in_folders(own).join(QStringLiteral("、")));
        } else {
            what = QStringLiteral(
                       "相机程序 %1 无法启动：%2（%3）。\n\n本站的相机程序应在本站程序旁边：请用 "
                       "tools/build.sh station_programs 构建它们（或重新安装本站），然后再试。")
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
            QStringLiteral("没有把机器人放进仿真：\n%1\n\n请按 重设机器人 重试。"
                           "如果仿真器没有运行，请按 清理后台进程，再按 启动仿真。")
                .arg(why));
    });
}

void Mydemo::gazebo_program_ended(QProcess& process, int exit_code, QProcess::ExitStatus status,
                                  const QString& why) {
    common::guard("gazebo_program_ended", [&] {
        if (ended) return;
        common::report_error("simulation", why.toStdString());
        if (&process == process_gazebo_world.get()) {
            gazebo_lost = true;
            timer_btn_start->setEnabled(false);  // no robot to run until the simulator is back
            // No robot any more: the contest clock stops where it is, the times and scores stay.
            const bool timing = timer_clock.state() == contest::ContestClock::State::timing;
            timer_stop();
            program_ends.add(this, simulator_title,
                             timing ? why + QStringLiteral("\n\n比赛计时已停止，时间和成绩保持不变"
                                                           "（按 保存 可以记下成绩；清理后台进程 "
                                                           "会把它们重置）。")
                                    : why,
                             restart_advice);
            return;
        }
        // A viewer whose window the user closed ends with status 0: nothing to say.
        if (status == QProcess::NormalExit && exit_code == 0) return;
        if (&process == process_gazebo_camera_world.get()) {
            program_ends.add(this, overhead_title, why, restart_advice);
        } else {
            program_ends.add(this, robot_camera_title, why, robot_camera_advice);
        }
    });
}

bool Mydemo::gazebo_end_follows(const QString& why) {
    if (!gazebo_lost) return false;
    program_ends.add(this, simulator_title, QStringLiteral("其后，") + why);
    return true;
}
