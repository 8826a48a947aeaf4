// contest.py and debug.py: they start contestant_mouse in their own process, whose command
// line stays "python3 contest.py" (what the station stops by), and say so when it is missing
// (or robot_program.py, which finds it for both).

#include "contestant_process.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>
#include "../support/test_env.h"
#include "dds_domain.h"

using namespace contestanttest;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

// Waits until the process runs contestant_mouse; false when it ends or takes too long.
// (While the exec is under way the new program shows before its command line does.)
bool becomes_program(simtest::Process& p) {
    for (int i = 0; i < 2000 && p.running(); ++i) {
        if (executable(p.pid()) == "contestant_mouse" && !command_line(p.pid()).empty()) {
            return true;
        }
        std::this_thread::sleep_for(5ms);
    }
    return false;
}

}  // namespace

TEST(Scripts, ProgramOnPathRunsUnderTheScriptsCommandLine) {
    const std::string folder = project_copy("on-path");
    for (const char* script : {"contest.py", "debug.py"}) {
        // No simulator on this domain: the program waits for odometry until it is ended.
        testsupport::DomainClaim domain;
        auto p = start_script(folder, script, {}, script_env(domain.id()));
        ASSERT_TRUE(becomes_program(*p)) << script << ": " << p->err();
        EXPECT_EQ(command_line(p->pid()), std::string("python3 ") + script);
        EXPECT_TRUE(p->running()) << p->err();
    }
}

// The robot program in each layout: the station's own folder (ARENA_PROGRAM_DIR), the build
// tree and an installed project folder beside the script; the first one that holds it wins.
TEST(Scripts, ProgramIsFoundInEveryLayout) {
    struct Layout {
        const char* name;
        std::vector<std::string> places;  // folders below the project holding the program
        bool station_folder;              // ARENA_PROGRAM_DIR names "station/bin"
        const char* taken;
    };
    const Layout layouts[] = {
        {"build tree", {"build"}, false, "build"},
        {"installed", {""}, false, ""},
        {"station's own folder first", {"station", "build", ""}, true, "station"},
        {"build tree before an install", {"build", ""}, false, "build"},
        {"station's folder without it", {""}, true, ""},
    };
    const std::string built = test_support::arena_env("ARENA_BIN_DIR") + "/contestant_mouse";
    for (std::size_t i = 0; i < std::size(layouts); ++i) {
        const Layout& l = layouts[i];
        const std::string folder = project_copy("layout-" + std::to_string(i));
        // Each place a copy with its libraries beside, as a build or an install has them.
        for (const std::string& place : l.places) {
            const std::string root = place.empty() ? folder : folder + "/" + place;
            fs::create_directories(root + "/bin");
            fs::copy_file(built, root + "/bin/contestant_mouse");
            fs::create_symlink(test_support::arena_env("ARENA_BINARY_DIR") + "/lib", root + "/lib");
        }
        fs::create_directories(folder + "/station/bin");
        testsupport::DomainClaim domain;
        auto env = script_env(domain.id(), false);
        if (l.station_folder) env["ARENA_PROGRAM_DIR"] = folder + "/station/bin";
        for (const char* script : {"contest.py", "debug.py"}) {
            auto p = start_script(folder, script, {}, env);
            ASSERT_TRUE(becomes_program(*p)) << l.name << " " << script << ": " << p->err();
            EXPECT_EQ(command_line(p->pid()), std::string("python3 ") + script);
            const std::string taken =
                std::string(l.taken).empty() ? folder : folder + "/" + l.taken;
            EXPECT_EQ(fs::read_symlink("/proc/" + std::to_string(p->pid()) + "/exe").string(),
                      taken + "/bin/contestant_mouse")
                << l.name;
        }
    }
}

TEST(Scripts, ArgumentsReachTheProgramAndTheScriptGivesTheMode) {
    const std::string folder = project_copy("arguments");
    struct Case {
        const char* script;
        std::vector<std::string> args;
        int exit_code;
        const char* out_part;
        const char* err_part;
    };
    const Case cases[] = {
        {"contest.py", {"--help"}, 0, "usage: contestant_mouse contest", ""},
        {"contest.py", {"--runs", "0"}, 2, "", "--runs needs a positive whole number, got \"0\""},
        {"debug.py", {"--speed", "0.5"}, 2, "", "--speed applies to contest mode only"},
        {"debug.py", {"--fast"}, 2, "", "unknown option \"--fast\""},
    };
    for (const Case& k : cases) {
        auto p = start_script(folder, k.script, k.args, script_env(testsupport::test_domain()));
        EXPECT_EQ(p->wait(30), k.exit_code) << k.script << " " << k.args[0] << ": " << p->err();
        EXPECT_NE(p->out().find(k.out_part), std::string::npos) << p->out();
        EXPECT_NE(p->err().find(k.err_part), std::string::npos) << p->err();
    }
}

TEST(Scripts, MissingProgramIsReported) {
    const std::string folder = project_copy("missing");
    for (const char* script : {"contest.py", "debug.py"}) {
        auto p = start_script(folder, script, {}, script_env(testsupport::test_domain(), false));
        EXPECT_EQ(p->wait(30), 127) << script;
        const std::string err = p->err();
        EXPECT_NE(err.find(std::string(script) +
                           ": the robot program contestant_mouse is not "
                           "built: not found in " +
                           folder + "/build/bin, " + folder + "/bin nor on PATH"),
                  std::string::npos)
            << err;
        EXPECT_NE(err.find("bash tools/build.sh station_programs"), std::string::npos) << err;
    }
    // Present but not runnable beside the script, and not on PATH: the failure is named.
    fs::create_directories(folder + "/build/bin");
    const std::string fake = folder + "/build/bin/contestant_mouse";
    { std::ofstream(fake) << "not a program\n"; }
    fs::permissions(fake, fs::perms::owner_all);
    auto p = start_script(folder, "contest.py", {}, script_env(testsupport::test_domain(), false));
    EXPECT_EQ(p->wait(30), 126);
    EXPECT_NE(p->err().find("contest.py: cannot start " + fake + ": Exec format error"),
              std::string::npos)
        << p->err();

    // The scripts without the finder they share beside them: each names it.
    fs::remove(folder + "/robot_program.py");
    for (const char* script : {"contest.py", "debug.py"}) {
        auto q = start_script(folder, script, {}, script_env(testsupport::test_domain()));
        EXPECT_EQ(q->wait(30), 127) << script;
        EXPECT_NE(
            q->err().find(std::string(script) + ": cannot load robot_program.py from its folder"),
            std::string::npos)
            << q->err();
    }
}
