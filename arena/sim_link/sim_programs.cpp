#include "sim_link/sim_programs.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <rosdds/station_dds.h>

#include "common/guard.h"
#include "common/program_path.h"
#include "program_names/program_names.h"

namespace station {

namespace {

bool is_program(const QString& file) { return common::is_program(file.toStdString()); }

// The first `name` on PATH outside the folders `ours` (canonical paths).
QString installed(const QString& name, const QString& path_variable, const QStringList& ours) {
    std::vector<std::string> passed_over;
    for (const QString& folder : ours) passed_over.push_back(folder.toStdString());
    return QString::fromStdString(
        common::find_on_path(name.toStdString(), path_variable.toStdString(), passed_over));
}

}  // namespace

telemetry::Command ProgramChoice::resolve(telemetry::Command command) const {
    const auto it = programs.find(QString::fromStdString(command.program));
    if (it != programs.end()) command.program = it->second.toStdString();
    return command;
}

QString ProgramChoice::program(const QString& name) const {
    const auto it = programs.find(name);
    // A name that was not chosen is returned unchanged, for QProcess to look up as it stands.
    return it == programs.end() ? name : it->second;
}

QStringList stand_in_folders(const QString& own_folder) {
    QStringList folders;
    for (const std::string& folder : rosdds::stand_in_simulator_folders(own_folder.toStdString()))
        folders << QString::fromStdString(folder);
    return folders;
}

ProgramChoice choose_programs(const ProgramPlaces& places) {
    ProgramChoice choice;
    // Viewers always point beside the station's program, whether or not that file exists.
    for (const char* name : program_names::viewers)
        choice.programs[name] = QDir(places.own_folder).filePath(QString::fromLatin1(name));

    // The folder of our stand-in, and the canonical forms of every folder it may stand in
    // (a PATH entry naming one of them finds ours, not an installed simulator).
    QString stand_in;
    QStringList ours;
    for (const QString& folder : stand_in_folders(places.own_folder)) {
        // Only existing folders are added, in canonical form, so a symlinked or relative PATH
        // entry for the same folder still matches.
        if (QFileInfo(folder).isDir()) ours << QFileInfo(folder).canonicalFilePath();
        if (stand_in.isEmpty() &&
            is_program(QDir(folder).filePath(QString::fromLatin1(program_names::sim_server))))
            stand_in = folder;
    }
    for (const char* name : program_names::simulator) {
        const QString on_path = installed(QString::fromLatin1(name), places.path_variable, ours);
        if (!on_path.isEmpty()) {
            choice.programs[name] = on_path;
        } else if (!stand_in.isEmpty() && is_program(stand_in + QLatin1Char('/') + name)) {
            choice.programs[name] = QDir(stand_in).filePath(QString::fromLatin1(name));
        }
        // Else the name stays as it is: its start fails and says so.
    }
    // DDS as every program of the project chooses it.
    const rosdds::StationDds dds = rosdds::choose_station_dds(
        {places.own_folder.toStdString(), places.path_variable.toStdString(),
         places.project_folder.toStdString(), places.user_dds_uri.toStdString()});
    choice.stand_in_simulator = dds.stand_in_simulator;
    choice.dds_uri = QString::fromStdString(dds.uri);
    choice.dds_note = QString::fromStdString(dds.note);
    return choice;
}

ProgramPlaces this_process_places() {
    return {QCoreApplication::applicationDirPath(), qEnvironmentVariable("PATH"),
            QDir::currentPath(), qEnvironmentVariable("CYCLONEDDS_URI")};
}

ProgramChoice choose_and_apply() {
    ProgramChoice choice = choose_programs(this_process_places());
    // Set in this process's environment only when the choice asks, so later DDS participants and
    // child processes see it; an empty URI leaves the user's value in place.
    if (!choice.dds_uri.isEmpty()) qputenv("CYCLONEDDS_URI", choice.dds_uri.toLocal8Bit());
    if (!choice.dds_note.isEmpty()) common::report_error("DDS", choice.dds_note.toStdString());
    return choice;
}

}  // namespace station
