#pragma once

// What the simulation-link tests add to a station's project folder: a world file for every
// level, the robot model, the pictures, the built simulator programs on PATH after the
// stand-ins, a loopback port of its own for the simulator and a DDS domain of its own.

#include <QLockFile>
#include <QString>

#include <memory>

class StationFixture;

struct SimLinkSetup {
    // `domain`: this test's DDS domain id (72 to 84, 88 to 99). Runs of the tests in other
    // checkouts on this machine share the loopback: the domain is claimed by a lock file,
    // and when another run holds it, the next free one of those is taken.
    SimLinkSetup(StationFixture& fixture, int domain);
    // Ends the station first, then gives the domain back.
    ~SimLinkSetup();

    StationFixture& fixture;
    int port = 0;    // GAZEBO_MASTER_URI of this test
    int domain = 0;  // ROS_DOMAIN_ID of this test

private:
    std::unique_ptr<QLockFile> claim;
};

// Writes an executable `gz` into the project folder and puts the folder first on PATH: it
// appends its arguments to gz.log and then sleeps for FAKE_GZ_SECONDS (default 0).
void install_fake_gz(StationFixture& fixture);

// Saves a picture of the whole screen (or of `widget`, if given) as NAME.png in
// ARENA_ARTIFACTS_DIR; returns the path.
class QWidget;
QString save_screenshot(const QString& name, QWidget* widget = nullptr);
