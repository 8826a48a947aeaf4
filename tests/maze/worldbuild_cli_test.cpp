// The worldbuild program: usage, errors, world files and the self-test (needs a display).

#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "../support/child_death.h"
#include "../support/test_env.h"
#include "maze/display.h"
#include "maze/generate.h"
#include "test_files.h"

namespace {

using maze_test::TempDir;

// code is -1 when the program did not exit normally.
struct Outcome {
    int code;
    std::string out, err;
};

// Runs the worldbuild binary from the folder named by ARENA_BIN_DIR, in `cwd`, with the given
// environment. It waits 10 s for the start and 60 s for the end; on a timeout it kills the
// process, waits up to 5 s and throws.
Outcome run(const QStringList& args, const std::filesystem::path& cwd,
            const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment()) {
    const QString bin = QString::fromStdString(test_support::arena_env("ARENA_BIN_DIR"));
    QProcess p;
    p.setProcessEnvironment(env);
    p.setWorkingDirectory(QString::fromStdString(cwd.string()));
    test_support::die_with_test(p);
    p.start(bin + "/worldbuild", args);
    if (!p.waitForStarted(10000)) throw std::runtime_error("worldbuild did not start");
    if (!p.waitForFinished(60000)) {
        p.kill();
        p.waitForFinished(5000);
        throw std::runtime_error("worldbuild did not finish");
    }
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
            p.readAllStandardOutput().toStdString(), p.readAllStandardError().toStdString()};
}

// The expected world of a maze file, built in this process.
std::string world_of(const std::string& maze_file) {
    generate::Generate g;
    g.generate_all(display::Display(maze_file).wallinfo());
    return g.text();
}

const std::string kMaze = maze_test::source_path("mazes/88.ZLN");

// No arguments, an unknown option or --world with one path give exit code 2 and the usage; --help
// gives 0 and writes the usage to stdout.
TEST(WorldbuildProgram, UsageAndUsageErrors) {
    TempDir dir;
    const Outcome none = run({}, dir.path());
    EXPECT_EQ(none.code, 2);
    EXPECT_NE(none.err.find("usage: worldbuild --self-test [MAZE [WORLD]]"), std::string::npos)
        << none.err;
    EXPECT_EQ(run({"--frobnicate"}, dir.path()).code, 2);
    EXPECT_EQ(run({"--world", "only-one"}, dir.path()).code, 2);
    const Outcome help = run({"--help"}, dir.path());
    EXPECT_EQ(help.code, 0);
    EXPECT_NE(help.out.find("usage:"), std::string::npos);
}

// --world writes the world file relative to the working directory; a missing maze gives exit code
// 1, a message naming it and no world file.
TEST(WorldbuildProgram, WritesTheWorldFileOfAMaze) {
    TempDir dir;
    const Outcome ok = run({"--world", QString::fromStdString(kMaze), "level.world"}, dir.path());
    ASSERT_EQ(ok.code, 0) << ok.err;
    EXPECT_EQ(maze_test::read_bytes(dir.file("level.world")), world_of(kMaze));

    const Outcome missing = run({"--world", "nothing.ZLN", "x.world"}, dir.path());
    EXPECT_EQ(missing.code, 1);
    EXPECT_NE(missing.err.find("worldbuild: cannot open maze file \"nothing.ZLN\""),
              std::string::npos)
        << missing.err;
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "x.world"));
}

TEST(WorldbuildProgram, WorldFileLoadsNoPictureWindowsNorQt) {
    TempDir dir;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // LD_DEBUG=files makes the glibc loader report on stderr every library it opens.
    env.insert("LD_DEBUG", "files");  // the loader names every library it opens
    const Outcome ok =
        run({"--world", QString::fromStdString(kMaze), "level.world"}, dir.path(), env);
    ASSERT_EQ(ok.code, 0) << ok.err;
    // libstdc++ is always loaded by the program, so seeing it proves that the loader's report was
    // made.
    EXPECT_NE(ok.err.find("libstdc++"), std::string::npos) << "the loader said nothing";
    for (const char* library : {"libpicture", "libworldbuild", "libQt6", "libopencv"})
        EXPECT_EQ(ok.err.find(library), std::string::npos) << library << " loaded";
    EXPECT_EQ(maze_test::read_bytes(dir.file("level.world")), world_of(kMaze));
}

// --self-test without a path reads maze5.ZLN in the working directory, overwrites maze5.world and
// prints success.
TEST(WorldbuildProgram, SelfTestTurnsMaze5IntoItsWorld) {
    TempDir dir;
    dir.write("maze5.ZLN", maze_test::read_bytes(kMaze));
    dir.write("maze5.world", "old content");
    const Outcome ok = run({"--self-test"}, dir.path());
    ASSERT_EQ(ok.code, 0) << ok.err;
    EXPECT_EQ(ok.out, "success\n");
    EXPECT_EQ(maze_test::read_bytes(dir.file("maze5.world")), world_of(kMaze));

    // With a maze path, the world file takes the maze's stem and goes to the working directory:
    // 88.world.
    const Outcome named = run({"--self-test", QString::fromStdString(kMaze)}, dir.path());
    ASSERT_EQ(named.code, 0) << named.err;
    EXPECT_EQ(maze_test::read_bytes(dir.file("88.world")), world_of(kMaze));
}

// With no maze5.ZLN, the self-test fails naming it, prints nothing on stdout and creates nothing.
TEST(WorldbuildProgram, SelfTestStopsAtTheFirstFailure) {
    TempDir dir;
    const Outcome missing = run({"--self-test"}, dir.path());
    EXPECT_EQ(missing.code, 1);
    EXPECT_NE(missing.err.find("maze5.ZLN"), std::string::npos) << missing.err;
    EXPECT_EQ(missing.out, "");
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));

    // Without a display the picture cannot be shown: a clear error, and no world file.
    dir.write("maze5.ZLN", maze_test::read_bytes(kMaze));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Removing every variable that tells Qt where to show windows leaves the program no display.
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) env.remove(name);
    const Outcome headless = run({"--self-test"}, dir.path(), env);
    EXPECT_EQ(headless.code, 1);
    EXPECT_NE(headless.err.find("display"), std::string::npos) << headless.err;
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "maze5.world"));
}

}  // namespace
