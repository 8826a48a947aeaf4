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
#include "contest/contest_rules.h"
#include "contest/control_values.h"
#include "evalclient/score_upload.h"
#include "forms/console_window.h"
#include "menus/dialogs.h"
#include "menus/user_dialogs.h"
#include "rosdds/rosdds.h"
#include "settings/settings.h"
#include "settings/settings_file.h"
#include "sim_link/live_plots.h"
#include "sim_link/plot_items.h"
#include "sim_link/robot_link.h"
#include "sim_link/sim_threads.h"
#include "station_life/station_programs.h"
#include "telemetry/cell_entries.h"
#include "telemetry/cell_report.h"
#include "telemetry/latest_cell.h"
#include "telemetry/sim_commands.h"

class Myverifier;
namespace station {
class ProgramArchive;
class ScoreUploads;
}  // namespace station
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

    // Closes the window as a signal does: score records in no file are not asked about, they
    // go to standard error.
    bool close_unasked();

signals:
    // The start and goal events, at `at`: the contest clock's reading when the robot entered
    // the cell.
    void startsignal(int flag, double at);
    void endsignal(double at);
    void updatesignal();

public:
    // Settings file.
    // After start-up a load also takes into the control panel the values changed on disk.
    void loadconfig();
    // Writes `next` to config.ini, which then holds the settings in use; says a failure in a
    // box, then throws.
    void saveconfig(std::unique_ptr<settings::Settings> next);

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
    // A level chosen in the level selector: a box says when its world file is not there.
    void gazebo_level_chosen(const QString& level);
    void ui_enable_init(int flag);

    // ROS 2 node, spin thread, sensor callbacks (spin thread) and cell tracking (GUI).
    void ros_init();
    void ros_value_init();
    void ros_node_init();
    void ros_signal_init();
    void ros_thread_init();
    void ros_start();
    void ros_spin();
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
    void plot_vline_callback(const QPointF& pointf);
    void plot_switch(int flag);
    void plot_ui_cameraview();

    std::unique_ptr<QProcess> process_gazebo_world;
    std::unique_ptr<QProcess> process_gazebo_camera_world;
    std::unique_ptr<QProcess> process_gazebo_camera_urdf;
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
    // The cells entered, each shown once a scan at the new pose has come, and the readings
    // dropped as unusable (made by ros_init).
    std::unique_ptr<station::RobotLink> robot_link;
    // The live plots' channels; the plot_current_ to plot_plotdataitem_ members name their
    // entries.
    station::LivePlots live_plots;
    std::atomic<double>& plot_current_l = live_plots.latest(telemetry::plot_l);
    std::atomic<double>& plot_current_lf = live_plots.latest(telemetry::plot_lf);
    std::atomic<double>& plot_current_f = live_plots.latest(telemetry::plot_f);
    std::atomic<double>& plot_current_rf = live_plots.latest(telemetry::plot_rf);
    std::atomic<double>& plot_current_r = live_plots.latest(telemetry::plot_r);
    std::atomic<double>& plot_current_yaw = live_plots.latest(telemetry::plot_yaw);
    std::atomic<double> position_x{telemetry::start_pose_x}, position_y{telemetry::start_pose_y};
    std::atomic<double> current_speed_x{0.0}, current_speed_z{0.0};
    // GUI thread only.
    int dir = 0;
    QString mouse_block;
    // The flag that the next start event carries (the contest reset sets it to 1).
    int timer_startsignal_flag = 1;

    const telemetry::PlotHistory &plot_value_l = live_plots.history(telemetry::plot_l),
                                 &plot_value_lf = live_plots.history(telemetry::plot_lf),
                                 &plot_value_f = live_plots.history(telemetry::plot_f),
                                 &plot_value_rf = live_plots.history(telemetry::plot_rf),
                                 &plot_value_r = live_plots.history(telemetry::plot_r),
                                 &plot_value_yaw = live_plots.history(telemetry::plot_yaw);
    std::unique_ptr<QTimer> plot_timer;
    PlotLabelItem* plot_labelitem = nullptr;  // the plot items belong to `plotview`
    CustomViewbox* plot_viewbox = nullptr;
    CustomViewbox* plot_plotitem = nullptr;  // the view box is the plot item here
    QCPGraph* const& plot_plotdataitem_l = live_plots.curve(telemetry::plot_l);
    QCPGraph* const& plot_plotdataitem_lf = live_plots.curve(telemetry::plot_lf);
    QCPGraph* const& plot_plotdataitem_f = live_plots.curve(telemetry::plot_f);
    QCPGraph* const& plot_plotdataitem_rf = live_plots.curve(telemetry::plot_rf);
    QCPGraph* const& plot_plotdataitem_r = live_plots.curve(telemetry::plot_r);
    QCPGraph* const& plot_plotdataitem_yaw = live_plots.curve(telemetry::plot_yaw);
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
    // What takes into the panel the values that `read` (config.ini read again) shows changed
    // on disk: its values (ControlValues::take_changes_on_disk) and the boxes of those keys.
    // Throws, changing nothing, when such a value is not a number that its box takes.
    std::function<void()> control_take_changes(const settings::Settings& read);
    // What sets the box that shows `key` to its saved value in `values` (nothing for the five
    // headings, which no box shows); throws when that value is not a number that the box takes.
    std::function<void()> control_box_show(const contest::ControlValues& values,
                                           contest::ControlKey key);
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
    // The three archive calls, each refused while it runs (made by control_concurrent_init).
    std::unique_ptr<station::ProgramArchive> program_archive;
    // The fourteen saved values and working copies (threshold_l / threshold_l_c, ...).
    contest::ControlValues control_values;
    bool control_panel_up = false;  // control_init has run
    int dialvalue = 0;              // dial position of the last calibration
    QString yaw_c;                  // heading text of the last calibration

    // The robot's speeds, `publisher` and `timer_startsignal_flag` belong to the simulation link.
    // ---- end of contest side ----

    // Members shared by the features.
    QString username;
    std::unique_ptr<settings::Settings> config;  // replaced only by a load that succeeds
    // config.ini as the station last read or wrote it: no save writes over a change on disk,
    // nor over a file that the last load failed to read (which `config` does not stand for).
    settings::SettingsFile config_file{QStringLiteral("./config.ini")};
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

    int timer_totaltime_limit = contest::default_totaltime_limit;
    int timer_touch_limit = contest::default_touch_limit;
    int timer_reward = contest::default_reward;
    std::pair<int, int> score1{0, 1}, score2{0, 1}, score3{0, 1}, score4{0, 1};
    int score1_flag = 0, score2_flag = 0, score3_flag = 0, score4_flag = 0;

    std::unique_ptr<QProcess> process_code;
    std::unique_ptr<QProcess> process_script;
    std::unique_ptr<QProcess> process_debug;
    // The programs that the station starts (made by gazebo_concurrent_init, before the
    // processes above start; ended in the shutdown's last step): declared after the processes,
    // which it watches.
    std::unique_ptr<station::StationPrograms> programs;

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
    bool ask_at_close = true;  // about score records in no file

    void show_common(const QString& title, const QString& text);
    // Writes `next` to config.ini; once the file holds it (also when only its flush to disk
    // failed), it is the settings in use. A failure throws and is told by the caller.
    void write_config(std::unique_ptr<settings::Settings> next);
    // The form's title, with what the station must keep in view: the score records that
    // wait, and the stand-in evaluation server.
    void show_title();
};
