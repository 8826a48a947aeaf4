#pragma once

// The programs that the station starts: which files they are (chosen once, at start-up), the
// watches of the simulator, its viewers and the contestant's programs, their ends that the
// station did not ask for (said in one notice, without waiting for the user), the simulator
// starts' bookkeeping and the clean-up's. The window keeps the process objects; the part ends
// the programs still running when it goes (the code editor is none of them).

#include <QObject>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

#include "common/group_end.h"
#include "sim_link/sim_programs.h"
#include "station_life/ends_with_station.h"
#include "station_life/program_ends_notice.h"
#include "telemetry/command.h"

class QWidget;

namespace station {

class StationPrograms : public QObject {
    Q_OBJECT

public:
    // What the part asks of the window.
    struct Window {
        QWidget* parent = nullptr;         // of the notices
        std::function<void()> idle_again;  // the simulator cannot be started
        std::function<void()> clean_up;    // a headless start cannot show its overhead view
        // The simulator ended on its own: no robot to run (启动 off, the contest clock stopped
        // where it is). True when the clock was timing a run.
        std::function<bool()> simulator_gone;
    };

    // Chooses the programs, and sets the DDS settings that they need for this process (before
    // its first DDS participant).
    explicit StationPrograms(Window window);
    // Ends the programs that still run: first asked to, killed when they do not.
    ~StationPrograms() override;
    StationPrograms(const StationPrograms&) = delete;
    StationPrograms& operator=(const StationPrograms&) = delete;

    // `command` with its program replaced by the file chosen for it.
    telemetry::Command resolve(telemetry::Command command) const;

    // Watches the simulator and its two viewers (their chatter dropped, their errors passed on
    // to the station's own), and a contestant's program `file` (its output forwarded).
    void watch_simulation(QProcess& simulator, QProcess& overhead_viewer, QProcess& robot_viewer);
    void watch_contestant(QProcess& process, const QString& file);

    // A simulator start. While a clean-up's kills run (`kills_running`) or a program that they
    // end has not ended yet, a start waits: true while it should try again in 50 ms (for a
    // bounded time). Each start that goes ahead gets a number; its delayed steps run while
    // start_stands(number) (not when its simulator could not be started).
    bool start_waits(bool kills_running);
    int start_begins();
    bool start_stands(int start) const;
    // The simulator ended without the station asking, since the last start or clean-up.
    bool simulator_lost() const { return lost; }

    // A clean-up: every end that it causes is the station's own.
    void clean_up_begins();
    // Stops a contestant's program that runs (the end is the station's own), and ends what is
    // left of the process group of its last start (SIGTERM, SIGKILL after the sentinel's grace).
    void stop_contestant(QProcess& process, const QString& file);
    // A robot command of the command thread that failed (`why`: the tool's last lines): said
    // with the ends, as the simulator's end explains it when the simulator has gone.
    void command_failed(const QStringList& cmd, const QString& why);

    // The window goes: nothing more is said.
    void close() { closed = true; }

private:
    bool clean_up_pending(bool kills_running) const;
    void program_failed(QProcess& process);
    void program_ended(QProcess& process, int exit_code, QProcess::ExitStatus status,
                       const QString& why);
    void contestant_ended(const QString& file, const QString& why);
    void sentinel_ended(const SentinelEnd& end);
    void end_group(QProcess& process);

    Window window;
    ProgramChoice choice;
    QProcess* simulator = nullptr;
    QProcess* overhead_viewer = nullptr;
    QProcess* robot_viewer = nullptr;
    struct Contestant {
        QProcess* process = nullptr;
        common::Group group;  // of its last start; ended: none
    };
    std::vector<Contestant> contestant;
    int start_count = 0;   // simulator starts
    int start_failed = 0;  // the start whose simulator could not be started
    int start_ticks = 0;   // ticks that a start has waited for a clean-up
    bool lost = false;
    bool closed = false;
    ProgramEndsNotice ends{QStringLiteral("program ends"), QStringLiteral("多个程序已结束")};
};

}  // namespace station
