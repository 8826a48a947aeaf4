// The installer window: the installer form, the login flow, the settings file, the step
// process and its step machine (install, configure), the password check and the launch.
#pragma once

#include <QProcess>
#include <QString>
#include <QStringDecoder>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>

#include "bounded_run.h"
#include "common/guard.h"
#include "forms.h"
#include "launcher_settings.h"
#include "login.h"
#include "settings/settings.h"

class QCloseEvent;
class QTemporaryDir;
class QTimer;

class Install : public QWidget, public ui_app::Ui_Form {
public:
    explicit Install(QWidget* parent = nullptr);
    ~Install() override;

    // State of the launcher (the step machine is driven by its handlers and timers).
    settings::Settings config;           // the parsed "config.ini"
    std::unique_ptr<Login> login;        // the login window
    QString username;                    // the station's only argument
    QString sudo;                        // password for every sudo call; memory only
    double id = 0;                       // current step of the step machine
    bool flag = false;                   // the model download choice, read when step 11 begins
    int ros_domain_id = 0;               // written into the shell start file by step 6
    QProcess* process = nullptr;         // the step process
    QProcess* process_detach = nullptr;  // starts the station, made anew by every launch
    LauncherSettings launcher_settings;  // "launcher.ini": station path, download addresses

    // Fixed waits of the step machine in milliseconds, that leave the user time to read
    // or to choose: before curl (the reboot notice), before the install, the simulator
    // test, the model-download choice, the bridge test, the pauses between steps (after
    // the simulator is closed or the model download left out; after the shell start file
    // and the ROS 2 test), and the launcher's own close after the configure sequence and
    // after the launch. Tests set short ones.
    struct Pacing {
        int reboot_notice = 10000, install_notice = 4000, simulator_test = 6000,
            model_choice = 5000, bridge_test = 10000, pause = 1000, short_pause = 500,
            close_after_config = 10000, close_after_launch = 5000;
    } pacing;

    void loadconfig();
    void saveconfig();
    void login_init();
    void login_confirm();

    // Password check, run without blocking: `done` gets 1 (passed) or 0 (failed).
    void sudo_verify(std::function<void(int)> done);

    // Actions of the three buttons.
    void process_install();
    void process_config();
    void process_launch();

    // Step machine: picks the step after the current `id`.
    void process_run();

    // Handlers of the step process.
    void process_started();
    void process_finished();
    void process_readyRead();
    void process_readyReadStandardError();

    // Steps, in the order of the install sequence.
    void install_prepare_update();
    void install_prepare_upgrade();
    void install_prepare_curl_before();
    void install_prepare_curl();
    void install_prepare_end();
    void install_begin();
    // Writes the package source; `done` gets 1 (done) or 0 (failed, the install ends).
    void install_huawei(std::function<void(int)> done);
    void install_key1();
    void install_key2();
    void install_key3();
    void install_update();
    void install_upgrade();
    void install_ros2();
    void install_depency();
    void install_env();
    void install_colcon();
    void install_ros2_test();
    void install_gazebo();
    void install_gazebo_test();
    void gazebo_close();
    void gazebo_model_wait();
    void install_gazebo_model();
    void install_gazebo_model_download();
    void install_gazebo_ros2();
    void install_gazebo_ros2_test();
    void install_gazebo_ros2_success();
    // Steps of the configure sequence.
    void install_tf();
    void install_pip();
    void install_modules();
    void install_config_success();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    using Step = void (Install::*)();

    void topics(const QStringList& lines);
    void details(const QStringList& lines);
    void both(const QStringList& lines);
    void set_action_buttons(bool install, bool config, bool launch);
    // Opening shared by the three actions; `go_on` runs when the password check passed.
    void open_action(std::function<void()> go_on);
    // Ends the running sequence with `lines` in both panes; the three buttons come back.
    void stop_sequence(const QStringList& lines);
    // Runs a program in the step process, within the step bound; its end goes on with
    // process_run.
    void run_step(const QString& program, const QStringList& arguments);
    void run_sudo_step(const QStringList& arguments);
    // Starts a command without waiting; its output goes to the launcher's terminal.
    void start_detached(const QString& program, const QStringList& arguments);
    // Calls `step` `ms` milliseconds later.
    void later(int ms, Step step);
    // Goes on with the next step from the event loop (not from inside the caller).
    void go_on();
    // Runs a handler; an exception ends it with a message and enables the buttons again.
    template <typename F>
    void guarded(const char* where, F&& handler);
    void step_program_failed(QProcess::ProcessError error);
    void step_ran_out_of_time();
    // Notes the first step of the sequence that did not succeed.
    void note_step_result(bool succeeded);
    void install_keyring(const QByteArray& keyring);
    QString step_time_out_text(double step) const;

    bool config_read_ = false;  // false: "config.ini" is left alone on close
    QString config_problem_;    // why "config.ini" could not be read
    QStringDecoder stdout_decoder_{QStringDecoder::Utf8};
    QStringDecoder stderr_decoder_{QStringDecoder::Utf8};
    BoundedRun* check_run_ = nullptr;  // the password check
    BoundedRun* shell_run_ = nullptr;  // the package-source and ROS 2 test commands, the keyring
    QTimer* step_timer_ = nullptr;     // bound of the step process's program
    bool step_timed_out_ = false;      // the step program was killed by the bound
    bool last_step_ok_ = true;         // how the step process's last program ended
    QString first_failed_step_;        // of the current action; empty while all succeeded
    std::unique_ptr<QTemporaryDir> key_dir_;  // private folder of the downloaded key
};

template <typename F>
void Install::guarded(const char* where, F&& handler) {
    if (common::guard(where, std::forward<F>(handler))) return;
    details({QStringLiteral("内部错误(%1), 详见终端输出; 请重试。").arg(QLatin1String(where))});
    set_action_buttons(true, true, true);
}
