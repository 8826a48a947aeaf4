// tools/build.sh against a stand-in cmake: it configures with the `default` preset only
// when build/ is not configured (or lacks the tests that a whole build needs), and builds
// with the preset.
#include <gtest/gtest.h>

#include <QRegularExpression>

#include "script_sandbox.h"

namespace {

struct BuildCase {
    const char* name;
    QByteArray cache;  // build/CMakeCache.txt; empty: none
    bool build_files;  // build/build.ninja
    QStringList args;
    QStringList cmake_calls;
};

const QString station_build =
    "cmake\t--build\t--preset\tdefault\t--parallel\t3\t--target\t"
    "station_programs";
const QString whole_build = "cmake\t--build\t--preset\tdefault\t--parallel\t3";
const QByteArray configured = "CMAKE_BUILD_TYPE:STRING=RelWithDebInfo\n";
const QByteArray without_tests = configured + "BUILD_TESTING:BOOL=OFF\n";

std::vector<BuildCase> build_cases() {
    return {
        {"a start on a fresh checkout",
         "",
         false,
         {"--no-tests", "station_programs"},
         {"cmake\t--preset\tdefault\t-DBUILD_TESTING=OFF", station_build}},
        {"a whole build on a fresh checkout",
         "",
         false,
         {},
         {"cmake\t--preset\tdefault\t-DBUILD_TESTING=ON", whole_build}},
        {"a start, configured",
         configured,
         true,
         {"--no-tests", "station_programs"},
         {station_build}},
        {"a whole build, configured", configured, true, {}, {whole_build}},
        {"a start, configured without the tests",
         without_tests,
         true,
         {"--no-tests", "station_programs"},
         {station_build}},
        {"a whole build, configured without the tests",
         without_tests,
         true,
         {},
         {"cmake\t-S\t.\t-B\tbuild\t-DBUILD_TESTING=ON", whole_build}},
        {"a cache that a failed configure left",
         configured,
         false,
         {"--no-tests", "station_programs"},
         {"cmake\t--preset\tdefault\t-DBUILD_TESTING=OFF", station_build}},
    };
}

}  // namespace

TEST(BuildScript, ConfiguresOnlyWhenNotConfigured) {
    for (const BuildCase& c : build_cases()) {
        SCOPED_TRACE(c.name);
        ScriptSandbox box;
        box.stand_in("cmake", "exit 0\n");
        box.stand_in("nproc", "echo 3\n");
        if (!c.cache.isEmpty()) box.write("project/build/CMakeCache.txt", c.cache);
        if (c.build_files) box.write("project/build/build.ninja", "");
        const ScriptRun r = box.run("build.sh", c.args);
        ASSERT_EQ(r.exit_code, 0) << r.err.toStdString();
        QStringList cmake = box.calls().filter(QRegularExpression("^cmake\t"));
        EXPECT_EQ(cmake, c.cmake_calls) << box.calls().join('\n').toStdString();
    }
}

// CMAKE_BUILD_PARALLEL_LEVEL, when set, gives the job count as it does to CMake: the build
// gets no count of its own and cmake reads the variable (empty: the build tool's default).
TEST(BuildScript, JobsAsCMakeBuildParallelLevelSays) {
    for (const char* level : {"2", ""}) {
        SCOPED_TRACE(level);
        ScriptSandbox box;
        box.stand_in("cmake",
                     "echo \"level=${CMAKE_BUILD_PARALLEL_LEVEL-unset}\" >>\"$TESTBIN_LOG\"\n");
        box.stand_in("nproc", "echo 3\n");
        box.write("project/build/CMakeCache.txt", configured);
        box.write("project/build/build.ninja", "");
        box.set_env("CMAKE_BUILD_PARALLEL_LEVEL", level);
        const ScriptRun r = box.run("build.sh", {"--no-tests", "station_programs"});
        ASSERT_EQ(r.exit_code, 0) << r.err.toStdString();
        EXPECT_EQ(box.calls(),
                  (QStringList{"cmake\t--build\t--preset\tdefault\t--target\tstation_programs",
                               QString("level=") + level}));
    }
}

// A configure that fails ends the script with its status, before any build.
TEST(BuildScript, FailedConfigureStops) {
    ScriptSandbox box;
    box.stand_in("cmake",
                 "[ \"$1\" != --preset ] || { echo 'CMake Error: broken' >&2; exit 1; }\n");
    box.stand_in("nproc", "echo 3\n");
    const ScriptRun r = box.run("build.sh", {"--no-tests", "station_programs"});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_TRUE(r.err.contains("CMake Error: broken")) << r.err.toStdString();
    EXPECT_EQ(box.calls(), QStringList{"cmake\t--preset\tdefault\t-DBUILD_TESTING=OFF"});
}
