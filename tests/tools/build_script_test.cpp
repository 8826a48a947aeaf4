// tools/build.sh against a stand-in cmake: it configures with the `default` preset only
// when build/ is not configured (or lacks the tests that a whole build needs), and builds
// with the preset. Its job count and tools/test.sh's.
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include "script_sandbox.h"

namespace {

// One run of build.sh: the build/ state before it, the arguments, and the cmake calls expected in
// order.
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
// A cache configured without tests, which a whole build cannot use as it is.
const QByteArray without_tests = configured + "BUILD_TESTING:BOOL=OFF\n";

// Fresh: configure with the preset, with BUILD_TESTING following --no-tests. Configured: build
// only. A whole build on a cache without tests reconfigures the existing build/ with -S . -B
// build, not with the preset. A cache without build.ninja counts as not configured.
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
        // A new sandbox for each case, so that no files or calls carry over from the case before.
        ScriptSandbox box;
        box.stand_in("cmake", "exit 0\n");
        box.stand_in("nproc", "echo 3\n");
        if (!c.cache.isEmpty()) box.write("project/build/CMakeCache.txt", c.cache);
        if (c.build_files) box.write("project/build/build.ninja", "");
        const ScriptRun r = box.run("build.sh", c.args);
        ASSERT_EQ(r.exit_code, 0) << r.err.toStdString();
        // Keeps only the cmake calls; the nproc call is not compared.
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
// The ctest call as test.sh makes it under xvfb-run.
const QString test_run = "xvfb-run\t-a\t-s\t-screen 0 2560x1440x24\tctest\t--output-on-failure";

// Set to "2": no --parallel is passed and the variable reaches the tool unchanged. Empty or unset:
// the scripts pass --parallel 3, and the tool sees "level=" or "level=unset", so an empty value is
// passed on, not removed.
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
        // ${VAR-unset}, without a colon, tells empty from unset: an empty value prints "level=",
        // an unset one "level=unset".
        const QByteArray report =
            QByteArray("echo \"level=${") + c.variable + "-unset}\" >>\"$TESTBIN_LOG\"\n";
        box.stand_in("nproc", "echo 3\n");
        if (QString(c.script) == "build.sh") {
            box.stand_in("cmake", report);
            box.write("project/build/CMakeCache.txt", configured);
            box.write("project/build/build.ninja", "");
        } else {
            box.stand_in("xvfb-run", report);
            // For test.sh, setup and build are stubs that succeed, so the xvfb-run call is the
            // only one of interest.
            box.write("project/tools/setup.sh", "exit 0\n");
            box.write("project/tools/build.sh", "exit 0\n");
            QDir().mkpath(box.path("project/build"));
        }
        if (c.value) box.set_env(c.variable, c.value);
        const ScriptRun r = box.run(c.script, QString(c.script) == "build.sh"
                                                  ? QStringList{"--no-tests", "station_programs"}
                                                  : QStringList{});
        ASSERT_EQ(r.exit_code, 0) << r.err.toStdString();
        // The negative lookahead drops the nproc calls and keeps all others.
        EXPECT_EQ(box.calls().filter(QRegularExpression("^(?!nproc\t)")), c.calls);
    }
}

// A configure that fails ends the script with its status, before any build.
TEST(BuildScript, FailedConfigureStops) {
    ScriptSandbox box;
    // Fails only on a call whose first argument is --preset, that is, the configure; a build call
    // would succeed, so a build after the failure would show in the calls.
    box.stand_in("cmake",
                 "[ \"$1\" != --preset ] || { echo 'CMake Error: broken' >&2; exit 1; }\n");
    box.stand_in("nproc", "echo 3\n");
    const ScriptRun r = box.run("build.sh", {"--no-tests", "station_programs"});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_TRUE(r.err.contains("CMake Error: broken")) << r.err.toStdString();
    EXPECT_EQ(box.calls(), QStringList{"cmake\t--preset\tdefault\t-DBUILD_TESTING=OFF"});
}

// A build/ that CMake configured for another folder (a copy made with `cp -a`, a folder moved)
// is made anew, with one line that says so; the stand-in server's data in it stays, and a
// build/ that links to another folder's build leaves that build alone.
TEST(BuildScript, BuildFolderOfAnotherFolderIsMadeAnew) {
    enum class Cache { other_home, other_source_dir, other_cache_dir, this_folder, link_to_other };
    const struct {
        const char* name;
        Cache cache;
        bool made_anew;
    } cases[] = {
        {"configured for another folder", Cache::other_home, true},
        {"only the project's source folder named", Cache::other_source_dir, true},
        {"a cache of another build folder", Cache::other_cache_dir, true},
        {"configured for this folder", Cache::this_folder, false},
        {"a link to another folder's build", Cache::link_to_other, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptSandbox box;
        box.stand_in("cmake", "exit 0\n");
        box.stand_in("nproc", "echo 3\n");
        // Canonical, since the folder may be reached through links and the expected message names
        // the canonical path.
        const QString here = QDir(box.path("project")).canonicalPath();
        const QString other = box.path("original");
        QDir().mkpath(other + "/build");
        // other_home names the other folder in both places. other_source_dir is the same but
        // leaves out CMAKE_HOME_DIRECTORY, so only arena_SOURCE_DIR names it. other_cache_dir
        // names this project but another cache folder. this_folder names this project throughout.
        QString home = other, cache_dir = other + "/build";
        if (c.cache == Cache::this_folder) home = here, cache_dir = here + "/build";
        if (c.cache == Cache::other_cache_dir) home = here;
        QByteArray cache = configured + "CMAKE_PROJECT_NAME:STATIC=arena\n" +
                           "arena_SOURCE_DIR:STATIC=" + home.toUtf8() + "\n" +
                           "CMAKE_CACHEFILE_DIR:INTERNAL=" + cache_dir.toUtf8() + "\n";
        if (c.cache != Cache::other_source_dir)
            cache += "CMAKE_HOME_DIRECTORY:INTERNAL=" + home.toUtf8() + "\n";
        // For a link, the files go into the original's build/, and project/build then links to it.
        const QString build =
            c.cache == Cache::link_to_other ? "original/build/" : "project/build/";
        box.write(build + "CMakeCache.txt", cache);
        box.write(build + "build.ninja", "");
        box.write(build + "CMakeFiles/rules.ninja", "");
        box.write(build + "evaldata/records.json", "{}");
        if (c.cache == Cache::link_to_other) {
            ASSERT_TRUE(QFile::link(other + "/build", box.path("project/build")));
        }

        const ScriptRun r = box.run("build.sh", {"--no-tests", "station_programs"});
        ASSERT_EQ(r.exit_code, 0) << r.err.toStdString();
        const QStringList cmake = box.calls().filter(QRegularExpression("^cmake\t"));
        const QStringList said =
            r.out.split('\n', Qt::SkipEmptyParts).filter("build/ was configured for");
        if (!c.made_anew) {
            EXPECT_TRUE(said.isEmpty()) << r.out.toStdString();
            EXPECT_EQ(cmake, QStringList{station_build});
            EXPECT_TRUE(QFile::exists(box.path("project/build/build.ninja")));
            continue;
        }
        ASSERT_EQ(said.size(), 1) << r.out.toStdString();
        EXPECT_EQ(said[0], "build.sh: build/ was configured for " + home + ", not for " + here +
                               ": it is made anew");
        EXPECT_EQ(cmake,
                  (QStringList{"cmake\t--preset\tdefault\t-DBUILD_TESTING=OFF", station_build}));
        EXPECT_FALSE(QFile::exists(box.path("project/build/CMakeCache.txt")));
        EXPECT_FALSE(QFile::exists(box.path("project/build/build.ninja")));
        // The link is replaced by a real folder.
        EXPECT_FALSE(QFileInfo(box.path("project/build")).isSymLink());
        if (c.cache == Cache::link_to_other) {
            // The linked build keeps all four of its entries.
            QStringList left =
                QDir(other + "/build").entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
            left.sort();
            EXPECT_EQ(left,
                      (QStringList{"CMakeCache.txt", "CMakeFiles", "build.ninja", "evaldata"}));
        } else {
            // The generated files go, while evaldata stays.
            EXPECT_FALSE(QFile::exists(box.path("project/build/CMakeFiles")));
            EXPECT_TRUE(QFile::exists(box.path("project/build/evaldata/records.json")));
        }
    }
}
