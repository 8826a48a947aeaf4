// Menus: the menu initialiser, the wiring of menus and dialogs, the file and tool menus.
#include "window/mydemo.h"

#include <QComboBox>
#include <QDir>

#include <unistd.h>

#include "screens/window_place.h"

#include "common/guard.h"
#include "contest_side/dial_face.h"
#include "menus/user_dialogs.h"
#include "myverifier.h"
#include "sim_link/sim_commands_qt.h"
#include "station_life/ends_with_station.h"
#include "telemetry/command.h"

// The order matters. menubar_ui_init creates the dialogs whose buttons menubar_signal_init
// connects, so wiring first would dereference empty pointers.
void Mydemo::menubar_init() {
    menubar_ui_init();
    menubar_value_init();
    menubar_concurrent_init();
    menubar_signal_init();
}

void Mydemo::menubar_ui_init() {
    // The station opens in contest mode. Its entry is disabled as check_only leaves a chosen
    // entry, and the debugging tabs are off.
    set_action_model_contest->setEnabled(false);
    set_action_lang_chinese->setEnabled(false);
    debug_tab_1->setEnabled(false);
    debug_tab_2->setEnabled(false);
    station::keep_dial_face(control_senior_dial);  // red on the disabled page too
    // These dialogs are held by unique_ptr and built without a Qt parent. They live as long as
    // this window, each as a window of its own.
    widget_modelpath = std::make_unique<Modelpath>();
    widget_timer_rules = std::make_unique<Rules>();
    widget_scores = std::make_unique<Scores>();
    widget_common = std::make_unique<Common>();
    widget_mazemake = std::make_unique<MazeMake>();
    widget_verify = std::make_unique<Myverifier>();
    // The verifier's chooser and boxes are the station's, as every other one.
    Myverifier* const verifier = widget_verify.get();
    // The verifier's own file chooser and message boxes are replaced by the station's. The message
    // box is placed over the verifier itself.
    verifier->choosefile = [] { return station::choose_open_file(); };
    verifier->showmessage = [verifier](const QString& title, const QString& text) {
        station::show_information(verifier, title, text);
    };
    // The braced list needs a common element type, hence the casts to QWidget*.
    for (QWidget* dialog :
         {static_cast<QWidget*>(widget_modelpath.get()),
          static_cast<QWidget*>(widget_timer_rules.get()),
          static_cast<QWidget*>(widget_scores.get()), static_cast<QWidget*>(widget_common.get()),
          static_cast<QWidget*>(widget_mazemake.get()), static_cast<QWidget*>(widget_verify.get())})
        screens::keep_clear_of_window(*dialog, QPoint(800, 300), *this);
}

// Resets the model choice, puts the contest limits back to the contest defaults and sets the four
// scoring points to (0, 1) with their reached flags cleared. (0, 1) is also what
// menubar_set_scores_clear puts back in the spin boxes.
void Mydemo::menubar_value_init() {
    model_section.clear();
    model_filename.clear();
    timer_totaltime_limit = contest::default_totaltime_limit;
    timer_touch_limit = contest::default_touch_limit;
    timer_reward = contest::default_reward;
    score1 = score2 = score3 = score4 = {0, 1};
    score1_flag = score2_flag = score3_flag = score4_flag = 0;
}

void Mydemo::menubar_concurrent_init() {
    // One QProcess is shared by both file-open entries. Each start reuses it.
    process_code = std::make_unique<QProcess>();
    // The editor may outlive the station: it writes to the station's terminal rather than
    // to pipes that close when the station ends.
    process_code->setProcessChannelMode(QProcess::ForwardedChannels);
    // The editor's standard input is the null device, so it never reads from the station's
    // terminal.
    process_code->setStandardInputFile(QProcess::nullDevice());
    connect(process_code.get(), &QProcess::errorOccurred, this, [this](QProcess::ProcessError e) {
        // Only a failure to start is reported. Other process errors and the editor's exit pass
        // without notice.
        if (e != QProcess::FailedToStart) return;
        const QString what = QStringLiteral(
                                 "无法启动代码编辑器(命令\"code\": %1)。请安装编辑器, "
                                 "或把它的命令\"code\"加入搜索路径(PATH)。")
                                 .arg(process_code->errorString());
        // The same text goes to common::report_error under the file-open name and into a box over
        // this window.
        common::report_error("menubar_file_open", what.toStdString());
        station::show_information(this, QStringLiteral("无法启动编辑器"), what);
    });
}

void Mydemo::menubar_signal_init() {
    connect(file_action_openfile, &QAction::triggered, this, &Mydemo::menubar_file_open_file);
    connect(file_action_opendir, &QAction::triggered, this, &Mydemo::menubar_file_open_dir);
    connect(file_action_reloadconfig, &QAction::triggered, this, &Mydemo::menubar_file_reload);
    // Exit goes through QWidget::close, so it takes the same path as the window's own close
    // button.
    connect(file_action_exit, &QAction::triggered, this, &QWidget::close);

    // Both model entries reach the same slot. Which path is changed is then chosen in the dialog's
    // cbbox_kind.
    connect(model_action_robotchange, &QAction::triggered, this, &Mydemo::menubar_model_path);
    connect(model_action_mazechange, &QAction::triggered, this, &Mydemo::menubar_model_path);
    connect(widget_modelpath->cbbox_kind, &QComboBox::currentIndexChanged, this,
            &Mydemo::menubar_model_path_switch);
    connect(widget_modelpath->btn_change, &QPushButton::clicked, this,
            &Mydemo::menubar_model_path_change);
    connect(widget_modelpath->btn_ok, &QPushButton::clicked, this,
            &Mydemo::menubar_model_path_save);

    connect(model_action_mazemake, &QAction::triggered, this, &Mydemo::menubar_model_zln_widget);
    connect(widget_mazemake->btn_open, &QPushButton::clicked, this,
            &Mydemo::menubar_model_zln_open);
    connect(widget_mazemake->btn_generate, &QPushButton::clicked, this,
            &Mydemo::menubar_model_zln_generate);

    connect(set_action_model_contest, &QAction::triggered, this, &Mydemo::menubar_set_model_switch);
    connect(set_action_model_debug, &QAction::triggered, this, &Mydemo::menubar_set_model_switch);
    connect(set_action_lang_chinese, &QAction::triggered, this, &Mydemo::menubar_set_lang_switch);
    connect(set_action_lang_english, &QAction::triggered, this, &Mydemo::menubar_set_lang_switch);
    // English is disabled here as well, after Chinese in menubar_ui_init.
    set_action_lang_english->setEnabled(false);

    // The rules dialog is shown directly. Its values are stored only when btn_ok reaches
    // menubar_set_rules_ok.
    connect(set_action_rule, &QAction::triggered, widget_timer_rules.get(), &QWidget::show);
    connect(widget_timer_rules->btn_ok, &QPushButton::clicked, this, &Mydemo::menubar_set_rules_ok);
    connect(widget_timer_rules->btn_clear, &QPushButton::clicked, this,
            &Mydemo::menubar_set_rules_clear);

    // The scoring dialog goes through a handler rather than show, because each opening first
    // forgets the chosen file and disables btn_show.
    connect(set_action_score, &QAction::triggered, this, &Mydemo::menubar_set_scores_widget);
    connect(widget_scores->btn_ok, &QPushButton::clicked, this, &Mydemo::menubar_set_scores_ok);
    connect(widget_scores->btn_clear, &QPushButton::clicked, this,
            &Mydemo::menubar_set_scores_clear);
    connect(widget_scores->btn_select, &QPushButton::clicked, this,
            &Mydemo::menubar_set_scores_select);
    connect(widget_scores->btn_show, &QPushButton::clicked, this, &Mydemo::menubar_set_scores_show);

    connect(down_action_model, &QAction::triggered, this, &Mydemo::menubar_download_model);
    connect(down_action_doc, &QAction::triggered, this, &Mydemo::menubar_download_doc);
    connect(tool_action_av, &QAction::triggered, this, &Mydemo::menubar_verify_av);
    connect(help_action_online, &QAction::triggered, this, &Mydemo::menubar_help_online);
    connect(about_action_ZLN, &QAction::triggered, this, &Mydemo::menubar_about_ZLN);
    connect(about_action_version, &QAction::triggered, this, &Mydemo::menubar_about_version);

    connect(widget_common->btn1, &QPushButton::clicked, this, &Mydemo::widget_common_func1);
    connect(widget_common->btn2, &QPushButton::clicked, this, &Mydemo::widget_common_func2);
    connect(widget_common->btn3, &QPushButton::clicked, this, &Mydemo::widget_common_func3);
}

namespace {
void start_editor(QProcess& process, const QString& path) {
    // The editor stays when the station ends: it does not carry the station's mark, and runs
    // in a session of its own (Ctrl+C in the station's terminal does not reach it).
    process.setProcessEnvironment(station::unmarked_environment());
    // The modifier runs in the child after fork and before exec, so setsid makes the editor leader
    // of a new session without a controlling terminal.
    process.setChildProcessModifier([] { ::setsid(); });
    // The environment and modifier are set again on every start, because process_code is reused
    // for both open entries.
    start_command(process, telemetry::editor_command(path.toStdString()));
}
}  // namespace

void Mydemo::menubar_file_open_file() {
    common::guard("menubar_file_open_file",
                  [&] { start_editor(*process_code, station::choose_open_file()); });
}

void Mydemo::menubar_file_open_dir() {
    common::guard("menubar_file_open_dir",
                  [&] { start_editor(*process_code, station::choose_directory()); });
}

// The verifier is made once in menubar_ui_init and is shown here as it was last left.
void Mydemo::menubar_verify_av() { widget_verify->show(); }
