/*
 * Turns a telemetry::Command into the forms Qt processes take, with the program first and the
 * arguments after it. Starts a process from such a list, reports a process that cannot start, and
 * reads a level's file entry from the settings.
 */
#include "sim_commands_qt.h"

#include "common/guard.h"

QStringList command_list(const telemetry::Command& command) {
    QStringList list{QString::fromStdString(command.program)};
    for (const std::string& a : command.arguments) list << QString::fromStdString(a);
    return list;
}

void start_command(QProcess& process, const telemetry::Command& command) {
    const QStringList list = command_list(command);
    // The list always holds the program, so first() always has an element.
    process.start(list.first(), list.mid(1));
}

void report_start_failure(QProcess& process) {
    // Each call adds another connection, so a second call on the same process reports each failure
    // twice.
    QObject::connect(&process, &QProcess::errorOccurred, [&process](QProcess::ProcessError e) {
        if (e != QProcess::FailedToStart) return;
        common::report_error(process.program().toStdString(),
                             "cannot start: " + process.errorString().toStdString());
    });
}

QString level_entry(const settings::Settings& config, const QString& section,
                    const QString& level) {
    // A missing entry throws an error naming the level, what is missing and the section: "maze"
    // asks for a world file, any other section for a robot model file.
    if (!config.has_key(section, level)) {
        const QString what = section == QLatin1String("maze") ? QStringLiteral("world file")
                                                              : QStringLiteral("robot model file");
        throw settings::Error(
            QStringLiteral("level \"%1\" has no %2 in section [%3] of config.ini: add one "
                           "(model menu) and reload the settings")
                .arg(level, what, section));
    }
    return config.get(section, level);
}
