// Installer window: the password check, the opening of the three actions and the launch.
#include <QDir>
#include <QFileInfo>
#include <QTimer>

#include "install.h"

namespace {
// Generous bound for a sudo that never ends (a wrong password ends within seconds).
constexpr int sudo_timeout_ms = 60000;
}  // namespace

bool run_sudo_with_password(const QStringList& arguments, const QString& password, int timeout_ms) {
    QProcess sudo;
    sudo.setStandardOutputFile(QProcess::nullDevice());
    sudo.setStandardErrorFile(QProcess::nullDevice());
    sudo.start(QStringLiteral("sudo"), arguments);
    if (!sudo.waitForStarted(timeout_ms)) return false;
    sudo.write((password + QLatin1Char('\n')).toUtf8());
    sudo.closeWriteChannel();
    if (!sudo.waitForFinished(timeout_ms)) {
        sudo.kill();
        sudo.waitForFinished(1000);
        return false;
    }
    return sudo.exitStatus() == QProcess::NormalExit && sudo.exitCode() == 0;
}

int Install::sudo_verify() {
    const QString typed = lineedit->text();
    const QString password = typed.isEmpty() ? sudo : typed;
    // "-k": cached credentials of an earlier call must not let a wrong password pass.
    const QStringList check{QStringLiteral("-S"), QStringLiteral("-k"), QStringLiteral("true")};
    if (run_sudo_with_password(check, password, sudo_timeout_ms)) {
        topics({QStringLiteral("Ubuntu用户密码验证通过")});
        details({QStringLiteral("Ubuntu用户密码验证通过, 继续进行......")});
        if (!typed.isEmpty()) sudo = typed;
        return 1;
    }
    topics({QStringLiteral("Ubuntu用户密码验证错误, 中止")});
    details({QStringLiteral("Ubuntu用户密码验证错误, 中止......")});
    return 0;
}

bool Install::open_action() {
    set_action_buttons(false, false, false);
    pte_topics->clear();
    pte_details->clear();
    if (sudo_verify() == 1) return true;
    set_action_buttons(true, true, true);
    return false;
}

void Install::process_install() {
    id = 0;
    if (open_action()) process_run();
}

void Install::process_config() {
    id = 20;
    if (open_action()) process_run();
}

void Install::process_launch() {
    if (process_detach) process_detach->deleteLater();
    process_detach = new QProcess(this);
    if (!open_action()) return;

    const QFileInfo station(launcher_settings.station);
    if (!station.isFile()) {
        both({QStringLiteral("错误, launch文件不存在")});
        return;
    }
    process_detach->setProgram(station.absoluteFilePath());
    process_detach->setArguments({username});
    process_detach->setWorkingDirectory(QDir::currentPath());
    if (process_detach->startDetached()) {
        details({QStringLiteral("评测系统正在启动, 本工具将在5s后自动关闭!")});
        QTimer::singleShot(5000, this, &QWidget::close);
    } else {
        details({QStringLiteral("评测系统启动失败，请检查环境部署和项目文件夹，并重试！")});
    }
}
