/*
 * Sets the program, the user name as its only argument and the working folder, then starts the
 * process detached.
 */
#include "station_launch.h"

#include <QProcess>

bool start_station(QProcess& process, const QString& program, const QString& user,
                   const QString& folder, qint64* pid) {
    process.setProgram(program);
    process.setArguments({user});
    process.setWorkingDirectory(folder);
    return process.startDetached(pid);
}
