// Simulation link: the simulator's processes and threads, the simulator start, the robot
// spawn, the world reset and the camera viewers.
#include <QFileInfo>
#include <QTimer>

#include <stdexcept>

#include "common/guard.h"
#include "menus/user_dialogs.h"
#include "sim_link/sim_commands_qt.h"
#include "station_life/run_command.h"
#include "telemetry/sim_commands.h"
#include "window/mydemo.h"
#include "window/window_fit.h"

// Starts the simulation for the level in the selector and links the arena buttons to the simulator
// start, the robot spawn, the world reset, the clean-up and the camera viewers. gazebo_init must
// run first: it builds the station programs, the three simulator processes they watch and the
// spawn and clean-up threads, then connects the buttons and sets the idle state. A start checks
// the level's world and robot files, launches the simulator, spawns the robot on the spawn thread
// after 2 s and starts the ROS link when that thread finishes; a headless start also opens the
// overhead viewer after 4 s. Each delayed step runs only while start_stands still accepts the
// start it belongs to.
void Mydemo::gazebo_init() {
    gazebo_concurrent_init();
    gazebo_signal_init();
    ui_enable_init(1);
}

void Mydemo::gazebo_concurrent_init() {
    // Before the station's own DDS participant: the stand-ins' DDS settings are its too.
    station::StationPrograms::Window window;
    window.parent = this;
    window.idle_again = [this] { ui_enable_init(1); };
    window.clean_up = [this] {
        // Clicks the clean-up button only while the group box is enabled, which ui_enable_init
        // does for the running state; an idle window has no run to clean up.
        if (groupBox->isEnabled()) arena_btn_reset_bg->click();
    };
    window.simulator_gone = [this] {
        timer_btn_start->setEnabled(false);  // no robot to run until the simulator is back
        // Read before timer_stop changes the clock's state, so the callback can return whether the
        // clock was timing when the simulator went.
        const bool timing = timer_clock.state() == contest::ContestClock::State::timing;
        timer_stop();
        return timing;
    };
    programs = std::make_unique<station::StationPrograms>(std::move(window));
    process_gazebo_world = std::make_unique<QProcess>();
    process_gazebo_camera_world = std::make_unique<QProcess>();
    process_gazebo_camera_urdf = std::make_unique<QProcess>();
    programs->watch_simulation(*process_gazebo_world, *process_gazebo_camera_world,
                               *process_gazebo_camera_urdf);
    thread_gazebo_temp = std::make_unique<Thread_gazebo_temp>();
    // Spawn commands that fail on the spawn thread are passed on to the station programs.
    connect(thread_gazebo_temp.get(), &Thread_gazebo_temp::failed, programs.get(),
            &station::StationPrograms::command_failed);
    thread_clear = std::make_unique<Thread_clear>();
}

void Mydemo::gazebo_signal_init() {
    connect(arena_btn, &QPushButton::clicked, this, &Mydemo::gazebo_start);
    connect(arena_btn_reset_gazebo, &QPushButton::clicked, this, &Mydemo::gazebo_world_reset);
    connect(arena_btn_reset_position, &QPushButton::clicked, this,
            &Mydemo::gazebo_position_reset_1);
    connect(arena_btn_reset_bg, &QPushButton::clicked, this, &Mydemo::gazebo_clear);
    connect(view_action_first, &QAction::triggered, this, &Mydemo::gazebo_camera_urdf_start);
    connect(arena_cbbox, &QComboBox::textActivated, this, &Mydemo::gazebo_level_chosen);
}

QString Mydemo::gazebo_robot_model(const QString& level) const {
    const QString model = level_entry(*config, QStringLiteral("robot"), level);
    // The message names both the model path and the level; gazebo_start and
    // gazebo_position_reset_1 show it in a notice and rethrow.
    if (!QFileInfo(model).isFile())
        throw std::runtime_error(
            QStringLiteral("关卡 \"%2\" 的机器人模型文件 \"%1\" 不存在：请把它放回原处，"
                           "或在 模型 菜单中另选一个")
                .arg(model, level)
                .toStdString());
    return model;
}

void Mydemo::gazebo_start() {
    common::guard("gazebo_start", [&] {
        if (ended) return;
        // The clean-up's kills come first: they would end a simulator started meanwhile.
        if (programs->start_waits(thread_clear->isRunning())) {
            arena_btn->setEnabled(false);
            // Tries again every 50 ms, with the start button off, until start_waits returns false.
            QTimer::singleShot(50, this, &Mydemo::gazebo_start);
            return;
        }
        // The number returned here is the one start_stands checks later.
        const int start = programs->start_begins();
        ui_enable_init(0);
        // A level without its model files: said, and the window is idle again.
        auto idle_again = common::ScopeExit([this] { ui_enable_init(1); });
        const QString level = arena_cbbox->currentText();
        QString world;
        try {
            world = level_entry(*config, QStringLiteral("maze"), level);
            // Read only as a check: the spawn reads it again.
            gazebo_robot_model(level);
        } catch (const std::exception& e) {
            station::show_notice(
                this, QStringLiteral("仿真启动失败"),
                QStringLiteral("没有启动仿真器：%1。").arg(QString::fromUtf8(e.what())));
            // Rethrown after the notice, so nothing more of this start runs; the scope exit puts
            // the window back into its idle state.
            throw;
        }
        // From here on the window stays in its running state, even when a later step fails.
        idle_again.dismiss();
        const bool headless = arena_rbtn->isChecked();
        // The delayed steps of a start whose simulator cannot be started do not run.
        auto unless_failed = [this, start](void (Mydemo::*step)()) {
            return [this, start, step] {
                // A step whose start no longer stands does nothing.
                if (programs->start_stands(start)) (this->*step)();
            };
        };
        if (headless) QTimer::singleShot(4000, this, unless_failed(&Mydemo::gazebo_camera_start));
        start_command(*process_gazebo_world, programs->resolve(telemetry::simulator_start_command(
                                                 headless, world.toStdString())));
        QTimer::singleShot(2000, this, unless_failed(&Mydemo::gazebo_urdf_start));
    });
}

void Mydemo::gazebo_camera_start() {
    station::tell_window_place(*process_gazebo_camera_world, *this);
    start_command(*process_gazebo_camera_world,
                  programs->resolve(telemetry::overhead_camera_command()));
}

void Mydemo::gazebo_camera_urdf_start() {
    station::tell_window_place(*process_gazebo_camera_urdf, *this);
    start_command(*process_gazebo_camera_urdf,
                  programs->resolve(telemetry::robot_camera_command()));
}

void Mydemo::gazebo_urdf_start() {
    common::guard("gazebo_urdf_start", [&] {
        const QString model =
            level_entry(*config, QStringLiteral("robot"), arena_cbbox->currentText());
        thread_gazebo_temp->setcmd(
            command_list(programs->resolve(telemetry::spawn_command(model.toStdString()))),
            spawn_retry_ms);
        // UniqueConnection stops repeated starts from connecting gazebo_ros_start more than once.
        connect(thread_gazebo_temp.get(), &QThread::finished, this, &Mydemo::gazebo_ros_start,
                Qt::UniqueConnection);
        thread_gazebo_temp->start();
    });
}

void Mydemo::gazebo_ros_start() {
    common::guard("gazebo_ros_start", [&] {
        // The connection is removed so that later respawns, which run on the same spawn thread, do
        // not start the ROS link again.
        disconnect(thread_gazebo_temp.get(), &QThread::finished, nullptr, nullptr);
        ros_start();
    });
}

void Mydemo::gazebo_world_reset() {
    common::guard("gazebo_world_reset", [&] {
        station::run_and_wait(programs->resolve(telemetry::world_reset_command()));
    });
}
