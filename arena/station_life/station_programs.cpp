/*
 * Watches the programs that a simulation start runs (the simulator server, the overhead and robot
 * camera viewers, and the contestants' Python programs) and turns their failed starts, unasked
 * ends, failed robot spawns and the sentinel's ends into notices for the window. watch_simulation
 * and watch_contestant hook each QProcess to a ProcessWatch and to end_with_station, and the
 * handlers add to `ends`, except a program that cannot start at all, which is shown at once
 * through show_notice. A start calls start_begins and keeps the number it returns: program_failed
 * marks that number failed for start_stands, and start_waits holds a start back while a clean-up's
 * kills are still under way. Once the simulator has ended (`lost`), later spawn and contestant
 * failures are told as coming after it, and once the destructor sets `closed`, the handlers add no
 * notices.
 */
#include "station_life/station_programs.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#include <sys/wait.h>

#include <cstring>

#include "common/end_process.h"
#include "common/group_note.h"
#include "common/guard.h"
#include "menus/user_dialogs.h"
#include "sim_link/sim_commands_qt.h"
#include "station_life/ends_with_station.h"
#include "station_life/process_watch.h"
#include "station_life/run_command.h"

namespace station {

namespace {
// Titles of the message boxes and notices, and the advice that a notice gives as its next step.
const QString program_title = QStringLiteral("程序启动失败");
const QString robot_title = QStringLiteral("机器人生成失败");
const QString simulator_title = QStringLiteral("仿真程序已结束");
const QString overhead_title = QStringLiteral("俯视相机程序已结束");
const QString robot_camera_title = QStringLiteral("机器人相机程序已结束");
const QString contestant_title = QStringLiteral("选手程序已结束");
const QString sentinel_title = QStringLiteral("看守程序已结束");
const QString restart_advice = QStringLiteral("请按 清理后台进程，再按 启动仿真，重新开始仿真。");
const QString robot_camera_advice =
    QStringLiteral("在 视角 菜单中选择 第一视角，可以重新打开机器人相机。");
const QString respawn_advice = QStringLiteral("请按 重设机器人 重试。");
using Weight = ProgramEndsNotice::Weight;

// A start waits this many ticks of 50 ms at most for a clean-up's kills to take effect.
constexpr int clean_up_wait_ticks = 100;

// What the user does to run a contestant's program again.
QString again_text(const QString& file) {
    // The debug program is run again from the mode menu, any other file by reset and start, so the
    // advice differs.
    return file == QLatin1String(telemetry::debug_program_file)
               ? QStringLiteral("请排除上面所说的原因，然后选择 竞速模式，再选择 调试模式。")
               : QStringLiteral("请排除上面所说的原因，然后按 重置，再按 启动。");
}
}  // namespace

StationPrograms::StationPrograms(Window w) : window(std::move(w)) {
    // Chosen once here. resolve() applies this choice to every command afterwards.
    choice = choose_and_apply();
    // The sample programs find their robot program beside the station's own (the variable
    // reaches every program that the station starts).
    qputenv("ARENA_PROGRAM_DIR", QFile::encodeName(QCoreApplication::applicationDirPath()));
    // Queued: sentinel_ended runs later from this object's event loop rather than inside the
    // callback, with its own copy of `end`.
    on_sentinel_end([this](const SentinelEnd& end) {
        QMetaObject::invokeMethod(
            this, [this, end] { sentinel_ended(end); }, Qt::QueuedConnection);
    });
}

StationPrograms::~StationPrograms() {
    // Unhooked first, so that no sentinel end is queued for an object that is going away. `closed`
    // then silences the handlers that the ends below would trigger.
    on_sentinel_end({});
    closed = true;
    for (const Contestant& c : contestant) end_group(*c.process);
    // The simulator with a window, asked to end, ends its server and its window too.
    for (QProcess* p : {simulator, overhead_viewer, robot_viewer})
        if (p) common::end_process(*p, 3000, 3000);
}

telemetry::Command StationPrograms::resolve(telemetry::Command command) const {
    return choice.resolve(std::move(command));
}

void StationPrograms::watch_simulation(QProcess& server, QProcess& overhead, QProcess& robot) {
    // Kept as plain pointers: the handlers and clean_up_pending compare against them, and the
    // destructor ends these processes.
    simulator = &server;
    overhead_viewer = &overhead;
    robot_viewer = &robot;
    const std::pair<QProcess*, QString> programs[] = {{&server, QStringLiteral("仿真器")},
                                                      {&overhead, QStringLiteral("俯视相机")},
                                                      {&robot, QStringLiteral("机器人相机")}};
    for (const auto& [p, what] : programs) {
        // Their chatter is dropped; their errors reach the station's own error stream through
        // the watch, which also tells an end that the station did not ask for.
        p->setStandardOutputFile(QProcess::nullDevice());
        auto* watch = new ProcessWatch(*p, what);
        report_start_failure(*p);
        end_with_station(*p);
        // Only FailedToStart counts as a failed start here. Other errors are left to the watch.
        connect(p, &QProcess::errorOccurred, this, [this, p = p](QProcess::ProcessError e) {
            if (e == QProcess::FailedToStart) program_failed(*p);
        });
        connect(watch, &ProcessWatch::ended_unasked, this,
                [this, p = p](int exit_code, QProcess::ExitStatus status, const QString& why) {
                    program_ended(*p, exit_code, status, why);
                });
    }
}

void StationPrograms::watch_contestant(QProcess& process, const QString& file) {
    // The group stays empty until the process has started, because only then does it have a pid.
    contestant.push_back({&process, {}});
    connect(&process, &QProcess::started, this, [this, p = &process] {
        // The pid is stored with the process's start time, the form that common::end_groups takes.
        const pid_t pid = pid_t(p->processId());
        for (Contestant& c : contestant)
            if (c.process == p) c.group = {pid, common::process_start_time(pid)};
    });
    // Unlike the simulation programs, a contestant's output is forwarded to the station's own
    // output.
    process.setProcessChannelMode(QProcess::ForwardedOutputChannel);
    auto* watch = new ProcessWatch(process, QStringLiteral("选手程序"));
    end_with_station(process);
    connect(watch, &ProcessWatch::ended_unasked, this,
            [this, file](int exit_code, QProcess::ExitStatus status, const QString& why) {
                // A clean exit with status 0 is no failure and gets no notice.
                if (status == QProcess::NormalExit && exit_code == 0) return;
                contestant_ended(file, why);
            });
    connect(&process, &QProcess::errorOccurred, this,
            [this, p = &process, file](QProcess::ProcessError e) {
                if (e != QProcess::FailedToStart) return;
                contestant_ended(
                    file,
                    QStringLiteral("选手程序 python3 %1 无法启动：%2").arg(file, p->errorString()));
            });
}

// With no kills running, only a simulation program that still runs after a clean-up expected its
// end holds a start back. Contestants are not checked.
bool StationPrograms::clean_up_pending(bool kills_running) const {
    if (kills_running) return true;
    for (QProcess* p : {simulator, overhead_viewer, robot_viewer}) {
        if (p && p->state() != QProcess::NotRunning && end_expected(*p)) return true;
    }
    return false;
}

bool StationPrograms::start_waits(bool kills_running) {
    // If the clean-up stays pending, calls 1 to 100 return true and the 101st returns false, so a
    // start goes ahead after about 5 s regardless. The tick count is reset for the next start.
    if (clean_up_pending(kills_running) && start_ticks < clean_up_wait_ticks) {
        ++start_ticks;
        return true;
    }
    start_ticks = 0;
    return false;
}

int StationPrograms::start_begins() {
    // Each start begins with no gathered notices and with the simulator counted as present.
    ends.clear();
    lost = false;
    // The returned number is what start_stands later checks against start_failed.
    return ++start_count;
}

// True unless program_failed marked this start's simulator as failed. A later start gets a new
// number, so it stands again.
bool StationPrograms::start_stands(int start) const { return start_failed != start; }

void StationPrograms::clean_up_begins() {
    for (QProcess* p : {simulator, overhead_viewer, robot_viewer}) {
        // expect_end marks each program so that its coming end is not reported as unasked.
        if (p) expect_end(*p);
    }
    for (const Contestant& c : contestant) expect_end(*c.process);
    ends.clear();
    lost = false;
}

void StationPrograms::stop_contestant(QProcess& process, const QString& file) {
    if (process.state() != QProcess::NotRunning) {
        expect_end(process);
        // The kill command runs and is waited for first, then end_group ends whatever the group
        // still holds.
        run_and_wait(telemetry::contestant_kill(file.toStdString()));
    }
    end_group(process);
}

void StationPrograms::end_group(QProcess& process) {
    // The whole group: what the program started in it, and the program itself when its
    // command line is not the usual one.
    for (Contestant& c : contestant) {
        // A group id of 0 or less means the process never started, or its group was already ended.
        if (c.process != &process || c.group.id <= 0) continue;
        if (!common::end_groups({c.group}))
            common::report_error("station", "programs of the group of process " +
                                                std::to_string(c.group.id) +
                                                " still run after SIGKILL; end them with kill");
        // Cleared, so that a second call does not signal the same group id again.
        c.group = {};
    }
    // Waits at most 5 s for the process itself to finish.
    if (process.state() != QProcess::NotRunning) process.waitForFinished(5000);
}

void StationPrograms::program_failed(QProcess& process) {
    common::guard("gazebo_program_failed", [&] {
        const QString file = process.program();
        const QString name = QFileInfo(file).fileName();
        // A program with no slash in its name was not found at any path, so the text says where it
        // was looked for instead of quoting errorString.
        const bool found = file.contains(QLatin1Char('/'));
        const QString own = QCoreApplication::applicationDirPath();
        QString what;
        if (&process == simulator) {
            // Nothing else of this start follows; the window is idle again.
            start_failed = start_count;
            what = found ? QStringLiteral(
                               "仿真器 %1 无法启动：%2。\n\n请让它可以运行，或安装仿真器"
                               "（Gazebo 11），然后再按 启动仿真。")
                               .arg(file, process.errorString())
                         : QStringLiteral(
                               "仿真器 %1 无法启动：它没有安装（不在 PATH 上），项目的替身程序也"
                               "没有构建（查找位置：%2）。\n\n请安装仿真器（Gazebo 11），或用 "
                               "tools/build.sh station_programs 构建替身程序，然后重新启动本站"
                               "（本站在启动时查找它的程序）。")
                               .arg(name, stand_in_folders(own).join(QStringLiteral("、")));
        } else {
            what = QStringLiteral(
                       "相机程序 %1 无法启动：%2（%3）。\n\n本站的相机程序应在本站程序旁边：请用 "
                       "tools/build.sh station_programs 构建它们（或重新安装本站），然后再试。")
                       .arg(name, file, process.errorString());
        }
        show_notice(window.parent, program_title, what);
        // A simulator that fails leaves the window idle, and a failed overhead viewer is cleaned
        // up. A robot camera that fails to start gets only the notice.
        if (&process == simulator) {
            window.idle_again();
        } else if (&process == overhead_viewer) {
            // A headless start without its overhead view: cleaned up, as the clean-up button
            // does.
            window.clean_up();
        }
    });
}

void StationPrograms::command_failed(const QStringList& cmd, const QString& why) {
    common::guard("gazebo_command_failed", [&] {
        // A failed delete (no robot to delete) is told on standard error only.
        if (!cmd.contains(QStringLiteral("-f"))) return;
        common::report_error("robot spawn", why.toStdString());
        // Checked after the report, so that a failure during closing still reaches standard error.
        if (closed) return;
        const QString text = QStringLiteral("没有把机器人放进仿真：\n%1").arg(why);
        // Without a simulator the first step is the simulator's.
        if (lost) {
            // Joins the simulator's notice with a leading 'afterwards', with no advice of its own.
            ends.add(window.parent,
                     {simulator_title, QStringLiteral("其后，") + text, QString(), Weight::none});
            return;
        }
        ends.add(window.parent, {robot_title, text, respawn_advice, Weight::retry});
    });
}

void StationPrograms::program_ended(QProcess& process, int exit_code, QProcess::ExitStatus status,
                                    const QString& why) {
    common::guard("gazebo_program_ended", [&] {
        if (closed) return;
        common::report_error("simulation", why.toStdString());
        if (&process == simulator) {
            // Set before the notice, so that later spawn and contestant failures are told under
            // the simulator's notice.
            lost = true;
            // No robot any more: the contest clock stops where it is, the times and scores stay.
            const bool timing = window.simulator_gone();
            ends.add(window.parent,
                     {simulator_title,
                      timing ? why + QStringLiteral("\n\n比赛计时已停止，时间和成绩保持不变"
                                                    "（按 保存 可以记下成绩；清理后台进程 "
                                                    "会把它们重置）。")
                             : why,
                      restart_advice, Weight::restart});
            return;
        }
        // A viewer whose window the user closed ends with status 0: nothing to say.
        if (status == QProcess::NormalExit && exit_code == 0) return;
        if (&process == overhead_viewer) {
            ends.add(window.parent, {overhead_title, why, restart_advice, Weight::restart});
        } else {
            // The robot camera can be reopened from the view menu, so its notice advises that, not
            // a restart.
            ends.add(window.parent, {robot_camera_title, why, robot_camera_advice, Weight::view});
        }
    });
}

void StationPrograms::contestant_ended(const QString& file, const QString& why) {
    common::guard("contestant_program_failed", [&] {
        if (closed) return;
        common::report_error(file.toStdString(), why.toStdString());
        // Without a simulator the program cannot run: what to do is the simulator's, and the
        // end is said with the simulator's.
        if (lost) {
            ends.add(window.parent,
                     {simulator_title, QStringLiteral("其后，") + why, QString(), Weight::none});
            return;
        }
        ends.add(window.parent, {contestant_title, why, again_text(file), Weight::retry});
    });
}

void StationPrograms::sentinel_ended(const SentinelEnd& end) {
    common::guard("sentinel_ended", [&] {
        if (closed) return;
        QString text;
        // An end that is reported after a replacement pause names no process, only the pause.
        if (end.after_pause) {
            text = QStringLiteral("暂停之后");
        } else {
            text = QStringLiteral("看守程序 station_sentinel（进程 %1）").arg(end.pid);
            const auto signal_text = [](int number) {
                // sigabbrev_np gives the signal's name without the SIG prefix, or null for a
                // number that it does not know, which is shown as '?'.
                const char* name = ::sigabbrev_np(number);
                return QStringLiteral("信号 %1（SIG%2）")
                    .arg(number)
                    .arg(QString::fromLatin1(name ? name : "?"));
            };
            // Checked in this order: silent first. Each status case requires a status of 0 or
            // more, and a negative status falls through to the plain 'ended'.
            if (end.silent)
                text += QStringLiteral("在 %1 秒内没有接收本站的通知，本站结束了它")
                            .arg(sentinel_note_timeout_s);
            else if (end.status >= 0 && WIFSTOPPED(end.status))
                text +=
                    QStringLiteral("被%1停止，本站结束了它").arg(signal_text(WSTOPSIG(end.status)));
            else if (end.status >= 0 && WIFSIGNALED(end.status))
                text += QStringLiteral("被%1结束").arg(signal_text(WTERMSIG(end.status)));
            else if (end.status >= 0 && WIFEXITED(end.status))
                text += QStringLiteral("以状态 %1 退出").arg(WEXITSTATUS(end.status));
            else
                text += QStringLiteral("结束了");
            text += QStringLiteral("。");
        }
        // A pause means the sentinel ended too often within the replacement window. No new one
        // runs for paused_s seconds, and the notice gives the count and the window.
        if (end.paused_s > 0) {
            text += QStringLiteral(
                        "看守程序在 %1 秒内已经结束了 %2 次，本站 %3 秒后再启动新的看守程序：在此"
                        "之前本站若被强行结束，它启动的程序可能会留下来。")
                        .arg(sentinel_replacement_window_s)
                        .arg(sentinel_replacements)
                        .arg(end.paused_s);
            ends.add(window.parent,
                     {sentinel_title, text,
                      QStringLiteral("请查看终端中看守程序的错误输出，并结束让它反复结束的程序。"),
                      Weight::none});
            return;
        }
        // A replacement took over the station's process groups, so the text only says so and gives
        // no advice.
        if (end.new_pid > 0) {
            text += QStringLiteral(
                        "本站已启动新的看守程序（进程 %1），并把本站程序的 %2 个进程组交给了它："
                        "本站无论怎样结束，它都会结束本站启动的程序。")
                        .arg(end.new_pid)
                        .arg(end.groups);
            ends.add(window.parent, {sentinel_title, text, QString(), Weight::none});
            return;
        }
        // Reached when there was no pause and no replacement started, with why_not as the reason.
        text += QStringLiteral(
                    "新的看守程序无法启动（%1）：本站若被强行结束，它启动的程序"
                    "可能会留下来。")
                    .arg(QString::fromStdString(end.why_not));
        ends.add(window.parent,
                 {sentinel_title, text,
                  QStringLiteral("请用 tools/build.sh station_programs 构建看守程序，然后重新"
                                 "启动本站。"),
                  Weight::none});
    });
}

}  // namespace station
