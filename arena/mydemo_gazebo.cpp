// Simulation link: the simulator's processes and threads, the simulator start, the robot
// spawn, the world reset and the camera viewers.
#include <QTimer>

#include "common/guard.h"
#include "mydemo.h"
#include "run_command.h"
#include "sim_commands_qt.h"
#include "telemetry/sim_commands.h"

namespace {
// The simulator and the viewers: their chatter is dropped, their errors reach the station's
// own error stream.
std::unique_ptr<QProcess> quiet_process() {
    auto process = std::make_unique<QProcess>();
    // Standard output is discarded; ForwardedErrorChannel passes the child's standard error to the
    // station's own.
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    report_start_failure(*process);
    return process;
}
}  // namespace

void Mydemo::gazebo_init() {
    gazebo_concurrent_init();
    gazebo_signal_init();
    ui_enable_init(1);
}

void Mydemo::gazebo_concurrent_init() {
    process_gazebo_world = quiet_process();
    process_gazebo_camera_world = quiet_process();
    process_gazebo_camera_urdf = quiet_process();
    // EndProcesses receives the three raw pointers, while the unique_ptr members keep ownership of
    // the processes.
    end_gazebo_processes = std::make_unique<EndProcesses>(std::initializer_list<QProcess*>{
        process_gazebo_world.get(), process_gazebo_camera_world.get(),
        process_gazebo_camera_urdf.get()});
    thread_gazebo_temp = std::make_unique<Thread_gazebo_temp>();
    thread_clear = std::make_unique<Thread_clear>();
}

void Mydemo::gazebo_signal_init() {
    connect(arena_btn, &QPushButton::clicked, this, &Mydemo::gazebo_start);
    connect(arena_btn_reset_gazebo, &QPushButton::clicked, this, &Mydemo::gazebo_world_reset);
    connect(arena_btn_reset_position, &QPushButton::clicked, this,
            &Mydemo::gazebo_position_reset_1);
    connect(arena_btn_reset_bg, &QPushButton::clicked, this, &Mydemo::gazebo_clear);
    connect(view_action_first, &QAction::triggered, this, &Mydemo::gazebo_camera_urdf_start);
}

void Mydemo::gazebo_start() {
    common::guard("gazebo_start", [&] {
        ui_enable_init(0);
        const QString level = arena_cbbox->currentText();
        const QString world = level_entry(*config, QStringLiteral("maze"), level);
        // Its result is discarded. If this lookup throws, it does so before the simulator process
        // starts.
        level_entry(*config, QStringLiteral("robot"), level);
        const bool headless = arena_rbtn->isChecked();
        // Only headless runs get the camera. The timer is set before the start and fires four
        // seconds later regardless of how the start goes.
        if (headless) QTimer::singleShot(4000, this, &Mydemo::gazebo_camera_start);
        start_command(*process_gazebo_world,
                      telemetry::simulator_start_command(headless, world.toStdString()));
        // The robot spawn is scheduled two seconds after the simulator start is issued.
        QTimer::singleShot(2000, this, &Mydemo::gazebo_urdf_start);
    });
}

void Mydemo::gazebo_camera_start() {
    start_command(*process_gazebo_camera_world, telemetry::overhead_camera_command());
}

void Mydemo::gazebo_camera_urdf_start() {
    start_command(*process_gazebo_camera_urdf, telemetry::robot_camera_command());
}

void Mydemo::gazebo_urdf_start() {
    common::guard("gazebo_urdf_start", [&] {
        const QString model =
            level_entry(*config, QStringLiteral("robot"), arena_cbbox->currentText());
        // The command is set before start. Qt::UniqueConnection keeps repeated starts from
        // connecting finished to gazebo_ros_start more than once.
        thread_gazebo_temp->setcmd(command_list(telemetry::spawn_command(model.toStdString())));
        connect(thread_gazebo_temp.get(), &QThread::finished, this, &Mydemo::gazebo_ros_start,
                Qt::UniqueConnection);
        thread_gazebo_temp->start();
    });
}

void Mydemo::gazebo_ros_start() {
    common::guard("gazebo_ros_start", [&] {
        // All finished connections are removed, so ros_start follows only runs of the thread
        // started by gazebo_urdf_start, which connects it again.
        disconnect(thread_gazebo_temp.get(), &QThread::finished, nullptr, nullptr);
        ros_start();
    });
}

void Mydemo::gazebo_world_reset() {
    // run_and_wait blocks the GUI thread until the reset command ends.
    common::guard("gazebo_world_reset",
                  [&] { station::run_and_wait(telemetry::world_reset_command()); });
}
