#pragma once

// Which programs the station starts, and from where: its own camera viewers from beside the
// station's program; the simulator (gzserver, gazebo, gzclient, gz) installed on PATH, else
// the project's stand-in; and the DDS settings that the stand-ins need. Decided once, when
// the main window is made, the same way whoever starts the station.

#include <QString>
#include <QStringList>

#include <map>

#include "telemetry/command.h"

namespace station {

struct ProgramPlaces {
    QString own_folder;      // the folder of the station's program
    QString path_variable;   // PATH
    QString project_folder;  // the working directory
    QString user_dds_uri;    // CYCLONEDDS_URI as the user set it ("" when unset)
};

struct ProgramChoice {
    std::map<QString, QString> programs;  // program name -> the file to start
    bool stand_in_simulator = false;      // the simulator is the project's stand-in
    QString dds_uri;                      // CYCLONEDDS_URI to set; "" leaves it alone
    QString dds_note;                     // why the stand-ins may not hear the station, or ""

    // `command` with its program replaced by the chosen file (other programs unchanged).
    telemetry::Command resolve(telemetry::Command command) const;
    QString program(const QString& name) const;
};

// The stand-in simulator's folders, in the order looked at: libexec beside bin in an
// installed tree, the program's own folder in the build tree.
QStringList stand_in_folders(const QString& own_folder);

ProgramChoice choose_programs(const ProgramPlaces& places);

// The places of this process: its program's folder, PATH, the working directory and
// CYCLONEDDS_URI.
ProgramPlaces this_process_places();

// Chooses for this process and sets CYCLONEDDS_URI (before the first DDS participant) when
// the choice asks for it; a DDS note goes to standard error.
ProgramChoice choose_and_apply();

}  // namespace station
