// Installer window: construction, login, settings file, step-process handlers, helpers.
#include "install.h"

#include <QCloseEvent>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTimer>

#include "common/end_process.h"
#include "common/guard.h"
#include "config_file.h"
#include "install_texts.h"
#include "screens/window_place.h"
#include "step_commands.h"

namespace {
// Relative names, so config.ini, opened through QFile, is resolved against the launcher's working
// directory.
const QString config_file = QStringLiteral("config.ini");
const QString launcher_file = QStringLiteral("launcher.ini");
}  // namespace

// loadconfig and login_init run before the step process and the runners exist; the login window
// shows at once, while this window waits for login_confirm to show it.
Install::Install(QWidget* parent) : QWidget(parent) {
    setupUi(this);
    loadconfig();
    login_init();
    flag = false;
    id = 0;
    ros_domain_id = 0;
    process = new QProcess(this);
    check_run_ = new BoundedRun(this);
    shell_run_ = new BoundedRun(this);
    step_timer_ = new QTimer(this);
    step_timer_->setSingleShot(true);
    connect(step_timer_, &QTimer::timeout, this,
            [this] { guarded("step bound", [this] { step_ran_out_of_time(); }); });

    connect(rbtn_show, &QCheckBox::toggled, pte_details, &QWidget::setVisible);
    connect(btn_install, &QPushButton::clicked, this,
            [this] { guarded("install", [this] { process_install(); }); });
    connect(btn_config, &QPushButton::clicked, this,
            [this] { guarded("configure", [this] { process_config(); }); });
    connect(btn_launch, &QPushButton::clicked, this,
            [this] { guarded("launch", [this] { process_launch(); }); });
    connect(process, &QProcess::started, this,
            [this] { guarded("step start", [this] { process_started(); }); });
    connect(process, &QProcess::finished, this,
            [this] { guarded("step end", [this] { process_finished(); }); });
    connect(process, &QProcess::readyRead, this,
            [this] { guarded("step output", [this] { process_readyRead(); }); });
    connect(process, &QProcess::readyReadStandardError, this,
            [this] { guarded("step error output", [this] { process_readyReadStandardError(); }); });
    connect(process, &QProcess::errorOccurred, this, &Install::step_program_failed);

    QStringList problems;
    // An unreadable config.ini leaves sudo empty, so the password check can use only what is typed
    // into the box.
    if (!config_read_) {
        problems << QStringLiteral(
                        "配置文件config.ini无法读取: %1。本次运行不会改动该文件; "
                        "请检查项目文件夹中的config.ini, 或在密码框中输入Ubuntu用户密码。")
                        .arg(config_problem_);
    } else {
        // As stored: a password may hold a "%". Absent or empty: no stored password.
        sudo = stored_password(config);
    }
    lineedit->setToolTip(texts::password_tool_tip);
    details(texts::intro());

    if (!launcher_settings.problem.isEmpty()) {
        problems << QStringLiteral(
                        "启动工具设置文件launcher.ini无法读取: %1。请改正该文件后重新运行本工具。")
                        .arg(launcher_settings.problem);
    }
    // Each problem goes to the details pane and, one by one, to common::report_error.
    if (!problems.isEmpty()) {
        details(problems);
        for (const QString& problem : problems) {
            common::report_error("start", problem.toStdString());
        }
    }
}

Install::~Install() {
    // A step program still running when the launcher ends is asked to stop (it may
    // be a package tool that cleans up on SIGTERM), then killed.
    disconnect(process, nullptr, this, nullptr);
    // With the handlers disconnected, the finished that ending the program causes drives no
    // further step on a window being destroyed.
    if (process->state() != QProcess::NotRunning) {
        common::report_error(
            "exit", "stopping the running step program " + process->program().toStdString());
        common::end_process(*process, 5000, 1000);
    }
}

void Install::loadconfig() {
    // Starts from an empty Settings, so a failed read keeps no entries from an earlier read.
    config = settings::Settings();
    config_read_ = false;
    config_problem_.clear();
    try {
        config.read_file(config_file);
        config_read_ = true;
    } catch (const settings::Error& e) {
        config_problem_ = settings_problem_without_values(QString::fromStdString(e.what()));
    }
    if (config_read_) saveconfig();  // a stored password must not stay readable by others
    // launcher.ini is read whether or not config.ini could be.
    launcher_settings = read_launcher_settings(launcher_file);
}

// The launcher changes none of the file's entries, so it never writes the file back: a
// save of the station meanwhile stays as it is. It only keeps a stored password private.
void Install::saveconfig() {
    // Without a successful read the file is not known to hold a password, and it is left alone.
    if (!config_read_) return;
    const QString error = protect_stored_password(config_file);
    if (!error.isEmpty()) {
        const QString text =
            QStringLiteral(
                "无法把config.ini设为仅本用户可读写(%1); 其中保存的密码可能被他人读取。"
                "请运行 chmod 600 config.ini。")
                .arg(error);
        details({text});
        common::report_error("config.ini", text.toStdString());
    }
}

void Install::login_init() {
    // The login window is a separate top-level window owned through login; its button is guarded
    // like the action buttons.
    login = std::make_unique<Login>();
    screens::place_window(*login, QPoint(800, 300));
    connect(login->btn_login, &QPushButton::clicked, this,
            [this] { guarded("login", [this] { login_confirm(); }); });
    login->show();
}

void Install::login_confirm() {
    const QString name = login->ledit_username->text();
    // A blank or all-space name is refused; otherwise the name is kept as typed, surrounding
    // spaces included.
    if (name.trimmed().isEmpty()) {
        QMessageBox::information(login.get(), QStringLiteral("登录"),
                                 QStringLiteral("请输入用户名后再点击Login。"));
        return;
    }
    username = name;
    login->hide();
    screens::place_window(*this, QPoint(500, 200));
    show();
}

void Install::closeEvent(QCloseEvent* event) {
    // Guarded, so an exception in saveconfig still lets the window close; the rights are checked
    // again in case they changed while the launcher ran.
    common::guard("config.ini", [this] { saveconfig(); });
    QWidget::closeEvent(event);
}

void Install::process_started() {
    // Fresh decoders for each program, so an incomplete UTF-8 sequence left by the previous
    // program is not joined to the next one's output.
    stdout_decoder_ = QStringDecoder(QStringDecoder::Utf8);
    stderr_decoder_ = QStringDecoder(QStringDecoder::Utf8);
    // sudo takes the line itself ("-k": it always asks); the program sees end-of-file.
    if (process->program() == QLatin1String("sudo")) {
        process->write((sudo + QLatin1Char('\n')).toUtf8());
    }
    // Every other step program (curl, wget, python3, pip) gets end-of-file at once.
    process->closeWriteChannel();
}

void Install::process_finished() {
    step_timer_->stop();
    if (step_timed_out_) {  // the sequence has ended already
        step_timed_out_ = false;
        return;
    }
    // A crash counts as failure even when the exit code happens to be 0.
    last_step_ok_ = process->exitStatus() == QProcess::NormalExit && process->exitCode() == 0;
    note_step_result(last_step_ok_);
    process_run();
}

void Install::step_ran_out_of_time() {
    // Once the program has ended, its finished handler decides instead.
    if (process->state() == QProcess::NotRunning) return;
    // Set before end_process, so the finished that ending the program causes is swallowed by
    // process_finished rather than advancing id.
    step_timed_out_ = true;
    note_step_result(false);
    // SIGTERM first: sudo passes it on to the package tool, which then cleans up. Its
    // finished is ignored.
    common::end_process(*process, 5000, 1000);
    // id is left as it is; stop_sequence only prints and enables the buttons, so nothing further
    // runs until an action restarts.
    stop_sequence({step_time_out_text(id)});
}

QString Install::step_time_out_text(double step) const {
    return QStringLiteral(
               "步骤“%1”在%2秒内没有结束, 已终止, 操作中止。请查看上面的输出, "
               "解决问题后重新开始。")
        .arg(step_title(step), QString::number(launcher_settings.step_timeout_s));
}

void Install::note_step_result(bool succeeded) {
    // Later failures keep the first one's title; open_action clears it for each new action.
    if (!succeeded && first_failed_step_.isEmpty()) first_failed_step_ = step_title(id);
}

void Install::stop_sequence(const QStringList& lines) {
    both(lines);
    set_action_buttons(true, true, true);
}

void Install::process_readyRead() {
    const QString text = stdout_decoder_.decode(process->readAllStandardOutput());
    // A chunk that is only a newline is dropped, because appendPlainText already starts a new
    // line.
    if (text.isEmpty() || text == QLatin1String("\n")) return;
    pte_details->appendPlainText(text);
}

void Install::process_readyReadStandardError() {
    const QString text = stderr_decoder_.decode(process->readAllStandardError());
    if (text.isEmpty()) return;
    pte_details->appendPlainText(text);
}

void Install::step_program_failed(QProcess::ProcessError error) {
    if (error != QProcess::FailedToStart) return;  // other errors end with finished
    step_timer_->stop();
    last_step_ok_ = false;
    note_step_result(false);
    details({QStringLiteral("无法启动程序 %1: %2。请检查它是否已安装; 安装继续进行下一步。")
                 .arg(process->program(), process->errorString())});
    // The sequence goes on with last_step_ok_ false, which install_key3 checks when curl could not
    // start.
    go_on();
}

void Install::topics(const QStringList& lines) {
    for (const QString& line : lines) pte_topics->appendPlainText(line);
}

void Install::details(const QStringList& lines) {
    for (const QString& line : lines) pte_details->appendPlainText(line);
}

void Install::both(const QStringList& lines) {
    topics(lines);
    details(lines);
}

void Install::set_action_buttons(bool install, bool config, bool launch) {
    btn_install->setEnabled(install);
    btn_config->setEnabled(config);
    btn_launch->setEnabled(launch);
}

void Install::run_step(const QString& program, const QStringList& arguments) {
    step_timed_out_ = false;
    process->start(program, arguments);
    // The bound is restarted for each program; a step_timeout_s of 600 gives 600000 ms.
    step_timer_->start(launcher_settings.step_timeout_s * 1000);
}

void Install::run_sudo_step(const QStringList& arguments) {
    // sudo_options() goes before the command; the password itself reaches sudo on standard input
    // in process_started.
    run_step(QStringLiteral("sudo"), sudo_options() + arguments);
}

void Install::start_detached(const QString& program, const QStringList& arguments) {
    QProcess detached;
    detached.setProgram(program);
    detached.setArguments(arguments);
    // Standard input from the null device keeps the detached program off the launcher's terminal
    // input; a failed start is only reported and the sequence goes on.
    detached.setStandardInputFile(QProcess::nullDevice());
    if (!detached.startDetached()) {
        details({QStringLiteral("无法启动程序 %1, 请检查它是否已安装。").arg(program)});
    }
}

void Install::later(int ms, Step step) {
    // With this as context, the call is dropped if the window is destroyed first; the step runs
    // guarded.
    QTimer::singleShot(ms, this,
                       [this, step] { guarded("step", [this, step] { (this->*step)(); }); });
}

// 0 ms defers the next step to the event loop, so it does not run nested inside the handler that
// calls go_on.
void Install::go_on() { later(0, &Install::process_run); }
