#pragma once

// The DDS set-up of the station and of the project's own programs, the same for all of them
// however they were started: while the station runs the project's stand-in simulator (no
// gzserver installed on PATH), DDS is on loopback through the project folder's
// platform/cyclonedds-loopback.xml, unless CYCLONEDDS_URI is set; with an installed simulator
// Cyclone's defaults stand.

#include <string>
#include <vector>

namespace rosdds {

struct StationPlaces {
    std::string program_folder;  // the folder of the running program
    std::string path_variable;   // PATH
    std::string project_folder;  // the working directory
    std::string user_uri;        // CYCLONEDDS_URI as the user set it ("" when unset)
};

struct StationDds {
    bool stand_in_simulator = false;  // the station runs the project's stand-in simulator
    std::string uri;                  // CYCLONEDDS_URI to set; "" leaves it alone
    std::string note;                 // why the programs may not hear each other, or ""
};

// The loopback settings below the project folder.
extern const char* const kStationDdsFile;

// The stand-in simulator's folders, in the order looked at: libexec beside bin in an
// installed tree, the program's own folder in the build tree.
std::vector<std::string> stand_in_simulator_folders(const std::string& program_folder);

StationDds choose_station_dds(const StationPlaces& places);

// For a program of the project that joins DDS, before its first participant: chooses for this
// process (its program's folder, PATH, the working directory, CYCLONEDDS_URI) and sets
// CYCLONEDDS_URI when the choice asks for it; a note goes to standard error after `program`.
void use_station_dds(const std::string& program);

}  // namespace rosdds
