/*
 * Readies a StationFixture's folder for tests that reach the simulator. It copies the robot model
 * and every PNG of statics from the source tree, and generates one world file per level from the
 * fixture's mazes/maze5.ZLN. It then sets PATH, GAZEBO_MASTER_URI and ROS_DOMAIN_ID for the whole
 * process, so programs started afterwards inherit this test's port and domain.
 */
#include "sim_link_setup.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <QTcpServer>
#include <QWidget>

#include "../support/test_env.h"
#include "maze/display.h"
#include "maze/generate.h"
#include "settings/levels.h"
#include "station_fixture.h"

namespace {
// Port 0 lets the system choose an unused loopback port; probe closes on return and only the
// number is kept.
int free_port() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}
}  // namespace

SimLinkSetup::SimLinkSetup(StationFixture& f, int wanted)
    : fixture(f),
      port(free_port()),
      claim(std::make_unique<testsupport::DomainClaim>(testsupport::kFirstTestDomain + wanted)) {
    // Read back after the claim, since the claim may fall to the next free id when another run
    // holds the wanted one.
    domain = claim->id();
    QDir project(f.path(""));
    project.mkpath("models");
    QFile::copy(arena_source_dir() + "/models/micromouse.urdf", f.path("models/micromouse.urdf"));
    project.mkpath("statics");
    for (const QString& name : QDir(arena_source_dir() + "/statics").entryList({"*.png"}))
        QFile::copy(arena_source_dir() + "/statics/" + name, f.path("statics/" + name));
    generate::Generate world;
    world.generate_all(display::Display(f.path("mazes/maze5.ZLN").toStdString()).wallinfo());
    for (const char* level : settings::levels)
        world.save(f.path(QString("world/%1.world").arg(level)).toStdString());

    // Order matters: platform/testbin comes before ARENA_BIN_DIR, so a program found in both runs
    // from testbin.
    const QString path = arena_source_dir() +
                         "/platform/testbin:" + test_support::arena_qenv("ARENA_BIN_DIR") + ":" +
                         qEnvironmentVariable("PATH");
    qputenv("PATH", path.toLocal8Bit());
    qputenv("GAZEBO_MASTER_URI", QByteArray("http://localhost:") + QByteArray::number(port));
    qputenv("ROS_DOMAIN_ID", QByteArray::number(domain));
}

// stop() runs in the body, before the claim member is destroyed, so the station ends before its
// domain is given back.
SimLinkSetup::~SimLinkSetup() { fixture.stop(); }

void install_fake_gz(StationFixture& f) {
    f.write("gz",
            "#!/bin/sh\n"
            "echo \"$@\" >> \"$(dirname \"$0\")/gz.log\"\n"
            "exec sleep \"${FAKE_GZ_SECONDS:-0}\"\n");
    QFile::setPermissions(f.path("gz"), QFile::permissions(f.path("gz")) | QFile::ExeOwner);
    // A respawn first looks for the robot model file on disk.
    QDir(f.path("")).mkpath("models");
    if (!QFile::exists(f.path("models/micromouse.urdf")))
        f.write("models/micromouse.urdf", "<robot name=\"stand-in\"/>\n");
    qputenv("PATH", (f.path("") + ":" + qEnvironmentVariable("PATH")).toLocal8Bit());
}

QString stand_in(const QString& name) {
    return QDir(qEnvironmentVariable("ARENA_BIN_DIR")).filePath(name);
}

QString save_screenshot(const QString& name, QWidget* widget) {
    const QPixmap picture =
        widget ? widget->grab() : QGuiApplication::primaryScreen()->grabWindow(0);
    const QString path = test_support::arena_qenv("ARENA_ARTIFACTS_DIR") + "/" + name + ".png";
    picture.save(path);
    return path;
}
