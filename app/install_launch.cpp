// Installer window: the password check, the opening of the three actions and the launch.
#include <QDir>
#include <QFileInfo>
#include <QTimer>

#include "install.h"
#include "station_launch.h"
#include "step_commands.h"
#include "sudo_check.h"

void Install::sudo_verify(std::function<void(int)> done) {
    const QString typed = lineedit->text();
    // The typed password wins; an empty box falls back to the stored one.
    const QString password = typed.isEmpty() ? sudo : typed;
    // The password goes to sudo as one line ending in '\n', so an inner line break would split it.
    if (has_line_break(password)) {
        topics({QStringLiteral("密码中含有换行符, 中止")});
        details({typed.isEmpty()
                     ? QStringLiteral("config.ini中保存的密码含有换行符, 不能使用。"
                                      "请在密码框中输入Ubuntu用户密码。")
                     : QStringLiteral("输入的密码含有换行符(可能是粘贴时带入的), 不能使用。"
                                      "请清空密码框, 重新输入密码。")});
        done(0);
        return;
    }
    // sudo's messages in the C locale, so that the outcome can be told apart.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
    // LANGUAGE is removed too, so it cannot pick the language of sudo's messages.
    environment.remove(QStringLiteral("LANGUAGE"));
    const int timeout_s = launcher_settings.sudo_timeout_s;
    // sudo runs true, a command that does nothing, so only the authentication is tested;
    // classify_sudo_check turns the exit and the error output into the outcome.
    check_run_->start(
        QStringLiteral("sudo"), sudo_options() + QStringList{QStringLiteral("true")},
        (password + QLatin1Char('\n')).toUtf8(), timeout_s * 1000,
        [this, typed, timeout_s, done](const RunResult& result) {
            guarded("password check", [&] {
                const SudoCheck outcome =
                    classify_sudo_check(result.started, result.timed_out, result.normal_exit,
                                        result.exit_code, result.error);
                const SudoCheckTexts texts = sudo_check_texts(outcome, timeout_s);
                topics({texts.topics});
                details({texts.details});
                // Only a typed password that passed replaces sudo; a stored one is used as it is.
                if (outcome == SudoCheck::passed && !typed.isEmpty()) sudo = typed;
                done(outcome == SudoCheck::passed ? 1 : 0);
            });
        },
        QProcess::SeparateChannels, environment);
}

void Install::open_action(std::function<void()> go_on) {
    // The buttons stay disabled during the check and come back here only on failure; on success
    // the action itself decides.
    set_action_buttons(false, false, false);
    pte_topics->clear();
    pte_details->clear();
    // Reset for each action, so install_gazebo_ros2_success reports only this action's failures.
    first_failed_step_.clear();
    sudo_verify([this, go_on](int passed) {
        if (passed == 1) {
            go_on();
        } else {
            set_action_buttons(true, true, true);
        }
    });
}

void Install::process_install() {
    // 0 and 20 are the table keys of the first install step and the first configure step.
    id = 0;
    open_action([this] { process_run(); });
}

void Install::process_config() {
    id = 20;
    open_action([this] { process_run(); });
}

void Install::process_launch() {
    // Each launch makes a new process_detach; the earlier one is deleted later by the event loop.
    if (process_detach) process_detach->deleteLater();
    process_detach = new QProcess(this);
    open_action([this] {
        const QFileInfo station(launcher_settings.station);
        if (!station.isFile()) {
            both({QStringLiteral("错误, launch文件不存在")});
            return;
        }
        if (start_station(*process_detach, station.absoluteFilePath(), username,
                          QDir::currentPath())) {
            details({QStringLiteral("评测系统正在启动, 本工具将在5s后自动关闭!")});
            // The window closes after close_after_launch ms, 5000 by default.
            QTimer::singleShot(pacing.close_after_launch, this, &QWidget::close);
        } else {
            details({QStringLiteral("评测系统启动失败，请检查环境部署和项目文件夹，并重试！")});
        }
    });
}
