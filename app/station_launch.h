#pragma once

// How the launcher starts the station.

#include <QString>

class QProcess;

// Starts the station program `program` detached in the project folder `folder`, with the
// user's name as its only argument and the launcher's own environment: the station chooses
// its simulator, its viewers and their DDS settings itself. False when it cannot be started;
// `pid` gets the station's process id.
bool start_station(QProcess& process, const QString& program, const QString& user,
                   const QString& folder, qint64* pid = nullptr);
