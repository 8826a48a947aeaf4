#include "sim_commands_qt.h"

QStringList command_list(const telemetry::Command& command) {
    QStringList list{QString::fromStdString(command.program)};
    for (const std::string& a : command.arguments) list << QString::fromStdString(a);
    return list;
}

station::Command station_command(const telemetry::Command& command) {
    const QStringList list = command_list(command);
    return {list.first(), list.mid(1)};
}

void start_command(QProcess& process, const telemetry::Command& command) {
    const QStringList list = command_list(command);
    process.start(list.first(), list.mid(1));
}
