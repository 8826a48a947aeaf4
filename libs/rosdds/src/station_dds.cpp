#include "rosdds/station_dds.h"

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <system_error>

#include "common/program_path.h"
#include "program_names/program_names.h"

namespace rosdds {

const char* const kStationDdsFile = "platform/cyclonedds-loopback.xml";

namespace {

namespace fs = std::filesystem;

// A gzserver on PATH outside the folders `ours` (canonical paths).
bool installed_simulator(const std::string& path_variable, const std::vector<std::string>& ours) {
    return !common::find_on_path(program_names::sim_server, path_variable, ours).empty();
}

}  // namespace

std::vector<std::string> stand_in_simulator_folders(const std::string& program_folder) {
    // For "/opt/x/bin" this gives "/opt/x/libexec" and "/opt/x/bin".
    return {(fs::path(program_folder) / ".." / "libexec").lexically_normal().string(),
            program_folder};
}

StationDds choose_station_dds(const StationPlaces& places) {
    StationDds dds;
    bool stand_in = false;
    std::vector<std::string> ours;
    for (const std::string& folder : stand_in_simulator_folders(places.program_folder)) {
        const std::string canonical = common::canonical_folder(folder);
        // A folder whose canonical form comes back empty is left out of the PATH exclusion, while
        // the program check below still uses the folder as given.
        if (!canonical.empty()) ours.push_back(canonical);
        stand_in =
            stand_in || common::is_program((fs::path(folder) / program_names::sim_server).string());
    }
    dds.stand_in_simulator = stand_in && !installed_simulator(places.path_variable, ours);

    // The stand-ins talk over loopback only, unless DDS is configured already.
    if (dds.stand_in_simulator && places.user_uri.empty()) {
        std::error_code ec;
        const fs::path file =
            fs::absolute(fs::path(places.project_folder) / kStationDdsFile, ec).lexically_normal();
        // The error_code overloads keep a missing or unreadable path from throwing; any failure
        // leads to the note.
        if (fs::is_regular_file(file, ec)) {
            dds.uri = "file://" + file.string();
        } else {
            dds.note = file.string() +
                       " is missing: the station and the programs it starts may not hear each "
                       "other over DDS; start in the project folder or set CYCLONEDDS_URI";
        }
    }
    return dds;
}

void use_station_dds(const std::string& program) {
    const char* user = std::getenv("CYCLONEDDS_URI");
    // A CYCLONEDDS_URI that is set and non-empty is left alone; an empty one counts as unset and
    // may be overwritten below.
    if (user && *user) return;
    std::error_code ec;
    StationPlaces places;
    places.program_folder = fs::read_symlink("/proc/self/exe", ec).parent_path().string();
    if (ec) return;  // no folder to look in: Cyclone's defaults
    if (const char* path = std::getenv("PATH")) places.path_variable = path;
    places.project_folder = fs::current_path(ec).string();
    const StationDds dds = choose_station_dds(places);
    if (!dds.uri.empty()) ::setenv("CYCLONEDDS_URI", dds.uri.c_str(), 1);
    if (!dds.note.empty()) std::cerr << program << ": DDS: " << dds.note << std::endl;
}

}  // namespace rosdds
