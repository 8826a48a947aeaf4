#pragma once

// The station's main window: one class, defined in one file per feature, in a folder per
// feature (window/: start-up, shutdown and the settings file; menus/: menus and menu dialogs;
// sim_link/: mydemo_gazebo*, mydemo_ros*, mydemo_plot; contest_side/: mydemo_timer*,
// mydemo_control*, the score upload and the program archive).

#include <QMainWindow>
#include <QPixmap>
#include <QProcess>
#include <QString>
#include <QTimer>

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "contest/contest_clock.h"
#include "contest/control_values.h"
#include "contest_side/server_call.h"
#include "evalclient/score_upload.h"
#include "forms/console_window.h"
#include "menus/dialogs.h"
#include "menus/user_dialogs.h"
#include "rosdds/rosdds.h"
#include "settings/settings.h"
#include "sim_link/plot_items.h"
#include "sim_link/sim_programs.h"
#include "sim_link/sim_threads.h"
#include "telemetry/cell_entries.h"
#include "telemetry/cell_report.h"
#include "telemetry/latest_cell.h"
#include "telemetry/reading_checks.h"

class Myverifier;
namespace station {
class ScoreUploads;
}
class QCloseEvent;

class Mydemo : public QMainWindow, public Ui_ConsoleWindow {
    Q_OBJECT

public:
    // Builds the window from the settings file "./config.ini" of the working directory
    // and shows it. Throws (std::exception) when a step of the start-up fails; the window
    // is then not shown.
    explicit Mydemo(const QString& username);
    ~Mydemo() override;

    // The evaluation server's base address: key `base_server` of section `system`, read
    // afresh at every call, without a trailing "/". Throws when it is missing or empty.
    QString base_server() const;

signals:
    // The start and goal events, at `at`: the contest clock's reading when the robot entered
    // the cell.
    void startsignal(int flag, double at);
    void endsignal(double at);
    void updatesignal();

public:
    // Settings file.
    void loadconfig();
    void saveconfig();  // says a failure in a box, then throws

    // Start-up and shutdown.
    void logo_init();
    void menubar_init();
    void menubar_ui_init();
    void menubar_value_init();
    void menubar_concurrent_init();
    void menubar_signal_init();

    // File and tool menus.
    void menubar_file_open_file();
    void menubar_file_open_dir();
    void menubar_file_reload();
    void menubar_verify_av();

    // Mode and language switch.
    void menubar_set_model_switch();
    void menubar_set_lang_switch();

    // Model-paths dialog.
    void menubar_model_path();
    void menubar_model_path_switch(int index);
    void menubar_model_path_change();
    void menubar_model_path_save();

    // Contest-limits dialog.
    void menubar_set_rules_ok();
    void menubar_set_rules_clear();

    // Maze-model dialog.
    void menubar_model_zln_widget();
    void menubar_model_zln_open();
    void menubar_model_zln_generate();

    // Scoring-points dialog.
    void menubar_set_scores_widget();
    void menubar_set_scores_select();
    void menubar_set_scores_show();
    void menubar_set_scores_ok();
    void menubar_set_scores_clear();

    // General text dialog and the information menus.
    void menubar_download_model();
    void menubar_download_doc();
    void menubar_help_online();
    void menubar_about_ZLN();
    void menubar_about_version();
    void widget_common_func1();
    void widget_common_func2();
    void widget_common_func3();

    // ---- Simulation link: simulator, ROS 2 node, plots (mydemo_gazebo/ros/plot.cpp) ----
    // Simulator start and robot spawn.
    void gazebo_init();
    void gazebo_concurrent_init();
    void gazebo_signal_init();
    void gazebo_start();
    void gazebo_camera_start();
    void gazebo_urdf_start();
    void gazebo_ros_start();
    void gazebo_world_reset();        // world reset button: "gz world -r", waited for
    void gazebo_camera_urdf_start();  // first-person view action: the robot camera viewer
    // Robot respawn, clean-up, idle (1) and running (0) states.
    void gazebo_position_reset_1();  // looks the robot model up first: a respawn that
    void gazebo_position_reset_2();  // cannot happen deletes nothing
    QString respawn_model;           // the model that step one found
    void gazebo_clear();             // every end that it causes is the station's own
    // The level's robot model file, checked on disk; throws, saying what to do, when the level
    // has none or the file is not there.
    QString gazebo_robot_model(const QString& level) const;
    // A clean-up's kills still run, or a program that they end has not ended yet: no
    // simulator starts meanwhile (a start waits for them).
    bool gazebo_clean_up_pending();
    // Programs that cannot be started and robot commands that fail (mydemo_gazebo_notice.cpp):
    // said in the window, which goes back to a state from which the user can go on.
    void gazebo_program_failed(QProcess& process);
    void gazebo_command_failed(const QStringList& cmd, const QString& why);
    // The simulator or a viewer that ends without the station asking (`why`: what ended, how).
    void gazebo_program_ended(QProcess& process, int exit_code, QProcess::ExitStatus status,
                              const QString& why);
    // An end that follows the simulator's (the contestant's, whose robot is gone) is said with
    // it, without advice of its own; false when the simulator has not ended.
    bool gazebo_end_follows(const QString& why);
    void ui_enable_init(int flag);

    // ROS 2 node, spin thread, sensor callbacks (spin thread) and cell tracking (GUI).
    void ros_init();
    void ros_value_init();
    void ros_node_init();
    void ros_signal_init();
    void ros_thread_init();
    void ros_start();
    void ros_spin();
    // Unusable sensor messages (mydemo_ros_drops.cpp): counted and reported on the spin
    // thread, shown in the window by a timer of the GUI thread.
    void ros_drop_reading(const char* topic, const std::string& reason);
    void ros_drops_init();
    void ros_drops_update();
    void ros_get_laser(const sensor_msgs::msg::LaserScan& msg);
    void ros_get_odom(const nav_msgs::msg::Odometry& msg);
    void ros_get_image(const sensor_msgs::msg::Image& msg);
    void ros_get_image2(const sensor_msgs::msg::Image& msg);
    void ros_mouse_calculate();
    void ros_mouse_walls();
    void ros_mouse_walls_of(const telemetry::BeamRanges& beams);
    void ros_mouse_custom_analysis(const QString& data);
    // The steps of the cell analysis: the start and goal events (timed at `at`, the reading
    // of the contest clock when the robot entered the cell), the scoring points of `cell`,
    // then what the window shows of the entry.
    void ros_mouse_cell_events(const telemetry::CellReport& report, double at);
    void ros_mouse_cell_points(const telemetry::Cell& cell);
    void ros_mouse_cell_show(const telemetry::CellReport& report);
    // A cell entered: its events and scoring points at once, sent by the odometry callback.
    void ros_mouse_cell_entered(const telemetry::CellEntry& entry);

    // Live sensor plots.
    void plot_init();
    void plot_value_init();
    void plot_signal_init();
    void plot_timer_init();
    void plot_ui_plotview();
    void plot_update();
    void plot_show_waiting_step();  // shows a step that plot_update left to the clock
    void plot_vline_callback(const QPointF& pointf);
    void plot_switch(int flag);
    void plot_ui_cameraview();

    station::ProgramChoice sim_programs;  // which programs start, from where (at start-up)
    int gazebo_start_count = 0;           // simulator starts; a failed one ends its steps
    int gazebo_start_failed = 0;          // the start whose simulator could not be started
    int gazebo_start_waits = 0;           // ticks that a start has waited for a clean-up
    bool gazebo_lost = false;  // the simulator ended without the station asking: 启动 stays off
    // The ends of the station's programs that it did not ask for, said in one notice.
    station::NoticeGroup program_ends{QStringLiteral("program ends"),
                                      QStringLiteral("多个程序已结束")};
    std::unique_ptr<QProcess> process_gazebo_world;
    std::unique_ptr<QProcess> process_gazebo_camera_world;
    std::unique_ptr<QProcess> process_gazebo_camera_urdf;
    std::unique_ptr<EndProcesses> end_gazebo_processes;  // ends the three above
    std::unique_ptr<Thread_gazebo_temp> thread_gazebo_temp;
    std::unique_ptr<Thread_clear> thread_clear;

    std::shared_ptr<rosdds::Node> ros_node;
    std::shared_ptr<rosdds::Subscription<sensor_msgs::msg::LaserScan>> ros_subscription_laser;
    std::shared_ptr<rosdds::Subscription<nav_msgs::msg::Odometry>> ros_subscription_odom;
    std::shared_ptr<rosdds::Publisher<std_msgs::msg::String>> publisher;
    QPixmap pixmap_up, pixmap_right, pixmap_bottom, pixmap_left;

    // Latest values: written on the spin thread, read on the GUI thread. The robot's cell
    // (`mouse_x`, `mouse_y`) is one value.
    telemetry::LatestCell mouse_cell;
    // The cells entered: each is shown once a scan at the new pose has come (or the wait for
    // it is over) and its events have been raised; the timer ends that wait on the GUI thread.
    telemetry::CellEntries cell_entries;
    QTimer cell_wait_timer;
    std::uint64_t cell_events_raised = 0;  // GUI thread: the number of the last entry raised
    std::atomic<double> plot_current_l{0.0}, plot_current_lf{0.0}, plot_current_f{0.0},
        plot_current_rf{0.0}, plot_current_r{0.0}, plot_current_yaw{0.0};
    std::atomic<double> position_x{-1.35}, position_y{-1.35};
    std::atomic<double> current_speed_x{0.0}, current_speed_z{0.0};
    telemetry::DroppedReadings ros_drops;
    // GUI thread only.
    QLabel* ros_label_drops = nullptr;  // belongs to the central widget
    std::unique_ptr<QTimer> ros_drops_timer;
    std::uint64_t ros_drops_shown = 0;
    int ros_drops_quiet_ticks = 0;
    int dir = 0;
    QString mouse_block;
    // The flag that the next start event carries (the contest reset sets it to 1).
    int timer_startsignal_flag = 1;

    std::array<double, 50> plot_value_l{}, plot_value_lf{}, plot_value_f{}, plot_value_rf{},
        plot_value_r{}, plot_value_yaw{};
    std::unique_ptr<QTimer> plot_timer;
    // A step of the plots that waits for the clock's next tick to be shown (plot_update).
    bool plot_replot_waits = false;
    PlotLabelItem* plot_labelitem = nullptr;  // the plot items belong to `plotview`
    CustomViewbox* plot_viewbox = nullptr;
    CustomViewbox* plot_plotitem = nullptr;  // the view box is the plot item here
    QCPGraph *plot_plotdataitem_l = nullptr, *plot_plotdataitem_lf = nullptr,
             *plot_plotdataitem_f = nullptr, *plot_plotdataitem_rf = nullptr,
             *plot_plotdataitem_r = nullptr, *plot_plotdataitem_yaw = nullptr;
    QCPItemStraightLine* plot_vline = nullptr;

    std::unique_ptr<Thread_ros> thread_ros;  // stopped first by shutdown
    // ---- end of simulation link ----

    // ---- Contest side: clock, scores, control panel (mydemo_timer/control.cpp) ----
    // Contest clock and run control (mydemo_timer.cpp).
    void timer_init();
    void timer_timer_init();
    void timer_value_init();
    void timer_concurrent_init();
    void timer_signal_init();
    void timer_contest_run();
    void timer_startsignal_handle(int flag, double at);
    void timer_update();
    void timer_stop();
    void timer_reset();
    void timer_score_reset();
    void ros_mouse_speed_update();
    // Touches, goal events and the score record (mydemo_timer_scores.cpp).
    void timer_touch_update();
    void timer_endsignal_handle(double at);
    void timer_save();
    void timer_save_records(bool now);  // the records waiting, then (with `now`) one of now
    // The score records on their way to score.txt and the evaluation server (made by
    // timer_concurrent_init with process_score, ended by the shutdown).
    std::unique_ptr<station::ScoreUploads> score_uploads;
    // Control panel values and persistence (mydemo_control.cpp).
    void control_init();
    void control_value_init();
    void control_concurrent_init();
    void control_signal_init();
    void control_ui_init();
    void control_junior_reset();
    void control_save();
    // Control commands (mydemo_control_commands.cpp).
    void control_junior_run();
    void control_senior_adjust();
    double dial_convert(int value) const;
    void control_senior_run();
    void control_publish(const std::string& command);  // one message on "/mycontrol"
    // Program archive on the evaluation server (mydemo_archive.cpp).
    void control_widget();
    void control_widget_upload();
    void control_widget_download();
    using ArchiveWork = std::function<evalclient::Reply(
        const std::string& base, const std::string& user, const evalclient::CallOptions&)>;
    // The text to show for a reply that is read by its body; a null text keeps the text.
    using ArchiveRead = std::function<QString(const evalclient::Reply&)>;
    void archive_call(station::ServerCall& call, const char* where, bool open_dialog,
                      const ArchiveWork& work, const ArchiveRead& read);
    bool archive_busy(const station::ServerCall& call, const char* where) const;
    void archive_show(const QString& text, bool open_dialog);

    // The contest values (timer_flag, timer_record, timer_totaltime, timer_mazetime,
    // timer_runtime, timer_runtime_flag, timer_runtime_record, timer_currentscore,
    // timer_bestscore, timer_touch, timer_scores, timer_score_identify) and their rules.
    contest::ContestClock timer_clock;
    std::unique_ptr<QTimer> timer_timer;            // contest clock, 10 ms
    std::unique_ptr<QTimer> ros_mouse_speed_timer;  // speed display, 100 ms
    QProcess* process_score = nullptr;              // posts the score records (score_uploads' own)
    // Time limit of each call to the evaluation server (archive calls, score uploads).
    int server_time_limit_seconds = evalclient::score_upload_total_seconds;
    // The three archive calls, each refused while it runs.
    std::unique_ptr<station::ServerCall> archive_status_call, archive_upload_call,
        archive_download_call;
    // The fourteen saved values and working copies (threshold_l / threshold_l_c, ...).
    contest::ControlValues control_values;
    int dialvalue = 0;  // dial position of the last calibration
    QString yaw_c;      // heading text of the last calibration

    // The robot's speeds, `publisher` and `timer_startsignal_flag` belong to the simulation link.
    // ---- end of contest side ----

    // Members shared by the features.
    QString username;
    std::unique_ptr<settings::Settings> config;  // replaced only by a load that succeeds
    // The error of the last load while it failed: config.ini on disk is then a file that
    // `config` does not stand for, and every write of it is refused until a load succeeds.
    QString config_unread;
    void check_config_writable() const;  // throws (settings::Error) while config_unread is set
    // The text of a box on a failed save: the error, then `what_to_do` unless it was refused.
    QString config_save_failure(const std::exception& e, const QString& what_to_do) const;

    std::unique_ptr<Modelpath> widget_modelpath;
    std::unique_ptr<Rules> widget_timer_rules;
    std::unique_ptr<Scores> widget_scores;
    std::unique_ptr<Common> widget_common;
    std::unique_ptr<MazeMake> widget_mazemake;
    std::unique_ptr<Myverifier> widget_verify;
    std::unique_ptr<Upload> widget_upload;

    QString model_section;
    QString model_filename;
    QString zln_filename_model;
    QString zln_filename_score;

    int timer_totaltime_limit = 600;
    int timer_touch_limit = 3;
    int timer_reward = 5;
    std::pair<int, int> score1{0, 1}, score2{0, 1}, score3{0, 1}, score4{0, 1};
    int score1_flag = 0, score2_flag = 0, score3_flag = 0, score4_flag = 0;

    std::unique_ptr<QProcess> process_code;
    std::unique_ptr<QProcess> process_script;
    std::unique_ptr<QProcess> process_debug;
    // The contestant's programs (mydemo_contestant.cpp): started where they find the robot
    // program; one that cannot start or fails without the station asking is said in the window.
    void contestant_init();
    void contestant_program_failed(const QString& file, const QString& why);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    // The one way out, called first by each: the close of the window (its close button,
    // the exit entry, and SIGINT and SIGTERM, which close it) and the destructor. A close
    // does what the user sees (dialogs closed, clean-up pressed, 0.3 s); the destructor
    // then ends, once and in this order, the ROS 2 spin, the worker threads, the archive
    // calls, the score queue's bounded wait and the processes, so that the order in which
    // the members go no longer matters.
    enum class Exit { close, destroy };
    void shutdown(Exit exit);
    bool ended = false;

    void show_common(const QString& title, const QString& text);
    // Writes the settings to config.ini; a failure throws and is told by the caller.
    void write_config();
    void stop_contestant_program(QProcess& process, const QString& file);
};
