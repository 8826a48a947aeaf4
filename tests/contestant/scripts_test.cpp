// contest.py and debug.py: they start contestant_mouse in their own process, whose command
// line stays "python3 contest.py" (what the station stops by), and say so when it is missing.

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

TEST(Scripts, ProgramBesideTheScriptsIsTakenFirst) {
    const std::string folder = project_copy("beside");
    fs::create_directories(folder + "/build/bin");
    fs::create_symlink(test_support::arena_env("ARENA_BIN_DIR") + "/contestant_mouse",
                       folder + "/build/bin/contestant_mouse");
    testsupport::DomainClaim domain;
    auto p = start_script(folder, "contest.py", {}, script_env(domain.id(), false));
    ASSERT_TRUE(becomes_program(*p)) << p->err();
    EXPECT_EQ(command_line(p->pid()), "python3 contest.py");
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
        EXPECT_NE(err.find(std::string(script) + ": the program contestant_mouse is neither in "),
                  std::string::npos)
            << err;
        EXPECT_NE(err.find("build the project first"), std::string::npos) << err;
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
}
