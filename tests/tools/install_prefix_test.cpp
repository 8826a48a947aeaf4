// `cmake --install build --prefix P` for real, as the README gives it: after a whole build,
// and after a station-only build (tools/start.sh) in a build folder of its own, whose install
// holds what was built and says what it left out; an install of a build without the station
// stops before it copies anything. In each prefix the sample contestant finds its robot
// program and the stand-in evaluation server starts as the README gives it.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <algorithm>
#include <cstring>

#include "../support/test_env.h"
#include "program_names/program_names.h"

namespace {

struct Outcome {
    int exit_code = -1;
    QString out;
};

// Runs `program args` in `folder` with `env` (the test's own when empty), output and errors
// together.
Outcome run(const QString& program, const QStringList& args, const QString& folder = QString(),
            const QProcessEnvironment& env = QProcessEnvironment()) {
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    if (!folder.isEmpty()) p.setWorkingDirectory(folder);
    if (!env.isEmpty()) p.setProcessEnvironment(env);
    p.start(program, args);
    Outcome r;
    if (!p.waitForFinished(240000)) {
        p.kill();
        p.waitForFinished();
        r.out = program + " did not end within 240 s";
        return r;
    }
    r.out = QString::fromLocal8Bit(p.readAll());
    r.exit_code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    return r;
}

QString build_dir() { return test_support::arena_qenv("ARENA_BINARY_DIR"); }

// contest.py and debug.py in the prefix, with a PATH that holds none of the project's programs.
void contestant_runs_in(const QString& prefix) {
    QProcessEnvironment env;
    env.insert("PATH", "/usr/bin:/bin");
    env.insert("HOME", prefix);
    for (const char* script : {"contest.py", "debug.py"}) {
        const Outcome r = run("python3", {script, "--help"}, prefix, env);
        EXPECT_EQ(r.exit_code, 0) << script << ": " << r.out.toStdString();
        EXPECT_TRUE(r.out.contains("usage: contestant_mouse")) << r.out.toStdString();
    }
}

// The README's start of the stand-in evaluation server in the prefix, on a free port: it
// listens, and keeps its data in P/evaldata.
void evalserver_runs_in(const QString& prefix) {
    QProcess server;
    server.setWorkingDirectory(prefix);
    server.start(prefix + "/bin/evalserver", {"--port", "0", "evaldata"});
    ASSERT_TRUE(server.waitForStarted(10000));
    QByteArray out;
    while (!out.contains('\n') && server.waitForReadyRead(30000))
        out += server.readAllStandardOutput();
    EXPECT_TRUE(out.startsWith("listening on http://127.0.0.1:"))
        << out.toStdString() << server.readAllStandardError().toStdString();
    EXPECT_TRUE(QFileInfo(prefix + "/evaldata/archives").isDir());
    server.terminate();
    if (!server.waitForFinished(20000)) {
        server.kill();
        server.waitForFinished();
    }
}

// What an install of the station holds: its programs, the simulator's in libexec/, and the
// project folder's files.
QStringList station_files() {
    QStringList files;
    for (const char* program : program_names::all) {
        const bool simulator = std::find_if(program_names::simulator.begin(),
                                            program_names::simulator.end(), [&](const char* sim) {
                                                return std::strcmp(sim, program) == 0;
                                            }) != program_names::simulator.end();
        files << QString(simulator ? "libexec/" : "bin/") + program;
    }
    return files << "contest.py"
                 << "debug.py"
                 << "robot_program.py"
                 << "config.ini"
                 << "launcher.ini"
                 << "platform/cyclonedds-loopback.xml"
                 << "world/primary.world";
}

}  // namespace

TEST(InstallPrefix, WholeBuildInstallsAProjectFolderThatRunsTheContestant) {
    QTemporaryDir dir;
    const QString prefix = dir.filePath("P");
    const Outcome install = run("cmake", {"--install", build_dir(), "--prefix", prefix});
    ASSERT_EQ(install.exit_code, 0) << install.out.toStdString();
    for (const QString& file : station_files())
        EXPECT_TRUE(QFileInfo::exists(prefix + "/" + file)) << file.toStdString();
    for (const char* file : {"bin/worldbuild", "bin/app", "bin/verifier_run"})
        EXPECT_TRUE(QFileInfo::exists(prefix + "/" + file)) << file;
    // The README's links lead to the pages beside it.
    EXPECT_TRUE(QFileInfo::exists(prefix + "/docs/contest-day.md"));
    // The stand-in simulator only in libexec/, no test programs.
    for (const char* file : {"bin/gzserver", "bin/station_probe", "bin/dds_domain_run"})
        EXPECT_FALSE(QFileInfo::exists(prefix + "/" + file)) << file;
    QFile launcher(prefix + "/launcher.ini");
    ASSERT_TRUE(launcher.open(QIODevice::ReadOnly));
    EXPECT_TRUE(launcher.readAll().contains("station = bin/arena"));
    EXPECT_FALSE(install.out.contains("Not built")) << install.out.toStdString();
    contestant_runs_in(prefix);
    evalserver_runs_in(prefix);
}

// A build folder configured as tools/start.sh configures one, holding what a station-only
// build makes (the station's programs and the libraries, taken from this build).
TEST(InstallPrefix, StationOnlyBuildInstallsWhatWasBuilt) {
    QTemporaryDir dir;
    const QString build = dir.filePath("build");
    const Outcome configure =
        run("cmake", {"-S", test_support::arena_qenv("ARENA_SOURCE_DIR"), "-B", build, "-G",
                      "Ninja", "-DBUILD_TESTING=OFF", "-DCMAKE_BUILD_TYPE=RelWithDebInfo"});
    ASSERT_EQ(configure.exit_code, 0) << configure.out.toStdString();
    QDir().mkpath(build + "/bin");
    QDir().mkpath(build + "/lib");
    for (const char* program : program_names::all) {
        ASSERT_TRUE(QFile::copy(build_dir() + "/bin/" + program, build + "/bin/" + program))
            << program;
    }
    for (const QFileInfo& lib : QDir(build_dir() + "/lib").entryInfoList({"*.so*"}, QDir::Files))
        ASSERT_TRUE(QFile::copy(lib.filePath(), build + "/lib/" + lib.fileName()));

    const QString prefix = dir.filePath("P");
    const Outcome install = run("cmake", {"--install", build, "--prefix", prefix});
    ASSERT_EQ(install.exit_code, 0) << install.out.toStdString();
    for (const QString& file : station_files())
        EXPECT_TRUE(QFileInfo::exists(prefix + "/" + file)) << file.toStdString();
    EXPECT_FALSE(QFileInfo::exists(prefix + "/bin/worldbuild"));
    EXPECT_TRUE(
        install.out.contains(QRegularExpression("Not built, so not installed: .*worldbuild")))
        << install.out.toStdString();
    contestant_runs_in(prefix);
    evalserver_runs_in(prefix);

    // Without the station's program the install stops before it copies anything.
    ASSERT_TRUE(QFile::remove(build + "/bin/arena"));
    const QString second = dir.filePath("P2");
    const Outcome refused = run("cmake", {"--install", build, "--prefix", second});
    EXPECT_NE(refused.exit_code, 0);
    EXPECT_TRUE(refused.out.contains("The station's programs are not built"))
        << refused.out.toStdString();
    EXPECT_TRUE(refused.out.contains(build + "/bin/arena")) << refused.out.toStdString();
    EXPECT_TRUE(refused.out.contains("tools/build.sh station_programs"))
        << refused.out.toStdString();
    EXPECT_TRUE(QDir(second).isEmpty()) << "files in " << second.toStdString();
}
