/*
 * Puts telemetry::Command into the forms QProcess takes, starts it, reports a program that cannot
 * be started, and reads a level's maze or robot entry from the settings, throwing a
 * settings::Error when the entry is missing.
 */
#include "sim_link/sim_commands_qt.h"

#include "common/guard.h"

QStringList command_list(const telemetry::Command& command) {
    QStringList list{QString::fromStdString(command.program)};
    for (const std::string& a : command.arguments) list << QString::fromStdString(a);
    return list;
}

void start_command(QProcess& process, const telemetry::Command& command) {
    const QStringList list = command_list(command);
    // The list always holds the program as its first element, so first() and mid(1) are valid even
    // with no arguments.
    process.start(list.first(), list.mid(1));
}

void report_start_failure(QProcess& process) {
    // Only FailedToStart is reported; crashes, timeouts and other errors pass silently here. Each
    // call adds another connection.
    QObject::connect(&process, &QProcess::errorOccurred, [&process](QProcess::ProcessError e) {
        if (e != QProcess::FailedToStart) return;
        common::report_error(process.program().toStdString(),
                             "cannot start: " + process.errorString().toStdString());
    });
}

QString level_entry(const settings::Settings& config, const QString& section,
                    const QString& level) {
    if (!config.has_key(section, level)) {
        const QString what = section == QLatin1String("maze") ? QStringLiteral("世界文件")
                                                              : QStringLiteral("机器人模型文件");
        // QString::arg with three strings fills the lowest placeholders in order: level goes to
        // %1, what to %2, section to %3, even though %3 comes first in the text.
        throw settings::Error(
            QStringLiteral("关卡 \"%1\" 在 config.ini 的 [%3] 节中没有%2：请在 模型 菜单中添加，"
                           "然后重新载入设置")
                .arg(level, what, section));
    }
    return config.get(section, level);
}
