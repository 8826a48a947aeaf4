// tools/build.sh against a stand-in cmake: it configures with the `default` preset only
// when build/ is not configured (or lacks the tests that a whole build needs), and builds
// with the preset. Its job count and tools/test.sh's.
#include <gtest/gtest.h>

#include <QDir>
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

// The job counts as CMake and CTest take them: a variable that is set and not empty gives the
// count, and the scripts pass none of their own; empty counts as unset (cmake --build then
// leaves the count to the build tool, ctest runs one test at a time), so the scripts give
// every core.
namespace {

struct JobsCase {
    const char* script;
    const char* variable;
    const char* value;  // nullptr: unset
    QStringList calls;
};

const QString station_target = "\t--target\tstation_programs";
const QString test_run = "xvfb-run\t-a\t-s\t-screen 0 2560x1440x24\tctest\t--output-on-failure";

const JobsCase jobs_cases[] = {
    {"build.sh",
     "CMAKE_BUILD_PARALLEL_LEVEL",
     "2",
     {"cmake\t--build\t--preset\tdefault" + station_target, "level=2"}},
    {"build.sh", "CMAKE_BUILD_PARALLEL_LEVEL", "", {station_build, "level="}},
    {"build.sh", "CMAKE_BUILD_PARALLEL_LEVEL", nullptr, {station_build, "level=unset"}},
    {"test.sh", "CTEST_PARALLEL_LEVEL", "2", {test_run, "level=2"}},
    {"test.sh", "CTEST_PARALLEL_LEVEL", "", {test_run + "\t--parallel\t3", "level="}},
    {"test.sh", "CTEST_PARALLEL_LEVEL", nullptr, {test_run + "\t--parallel\t3", "level=unset"}},
};

}  // namespace

TEST(BuildScript, JobsAsCMakeAndCTestTakeTheirVariables) {
    for (const JobsCase& c : jobs_cases) {
        SCOPED_TRACE(std::string(c.script) + " with " + c.variable + " " +
                     (c.value ? "\"" + std::string(c.value) + "\"" : "unset"));
        ScriptSandbox box;
        const QByteArray report =
            QByteArray("echo \"level=${") + c.variable + "-unset}\" >>\"$TESTBIN_LOG\"\n";
        box.stand_in("nproc", "echo 3\n");
        if (QString(c.script) == "build.sh") {
            box.stand_in("cmake", report);
            box.write("project/build/CMakeCache.txt", configured);
            box.write("project/build/build.ninja", "");
        } else {
            box.stand_in("xvfb-run", report);
            box.write("project/tools/setup.sh", "exit 0\n");
            box.write("project/tools/build.sh", "exit 0\n");
            QDir().mkpath(box.path("project/build"));
        }
        if (c.value) box.set_env(c.variable, c.value);
        const ScriptRun r = box.run(c.script, QString(c.script) == "build.sh"
                                                  ? QStringList{"--no-tests", "station_programs"}
                                                  : QStringList{});
        ASSERT_EQ(r.exit_code, 0) << r.err.toStdString();
        EXPECT_EQ(box.calls().filter(QRegularExpression("^(?!nproc\t)")), c.calls);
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
