#pragma once

// What the simulation-link tests add to a station's project folder: a world file for every
// level, the robot model, the pictures, the built simulator programs on PATH after the
// stand-ins, a loopback port of its own for the simulator and a DDS domain of its own.

#include <QString>

#include <memory>

#include "dds_domain.h"

class StationFixture;

struct SimLinkSetup {
    // `domain`: this test's own number (below 100); it claims the DDS domain id
    // kFirstTestDomain + domain, or the next free one when another test run holds that.
    SimLinkSetup(StationFixture& fixture, int domain);
    // Ends the station first, then gives the domain back.
    ~SimLinkSetup();

    StationFixture& fixture;
    int port = 0;    // GAZEBO_MASTER_URI of this test
    int domain = 0;  // ROS_DOMAIN_ID of this test

private:
    std::unique_ptr<testsupport::DomainClaim> claim;
};

// Writes an executable `gz` into the project folder and puts the folder first on PATH: it
// appends its arguments to gz.log and then sleeps for FAKE_GZ_SECONDS (default 0). Also
// writes the robot model file that config.ini names, where it is missing.
void install_fake_gz(StationFixture& fixture);

// The stand-in simulator's program NAME of this build, as the station starts it.
QString stand_in(const QString& name);

// Saves a picture of the whole screen (or of `widget`, if given) as NAME.png in
// ARENA_ARTIFACTS_DIR; returns the path.
class QWidget;
QString save_screenshot(const QString& name, QWidget* widget = nullptr);
