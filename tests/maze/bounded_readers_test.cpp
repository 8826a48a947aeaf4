// Special and huge maze files through worldbuild and verifier_run: refused or read without
// blocking and in bounded memory, with a clear message and a plain exit status.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "test_files.h"

namespace {

using maze_test::TempDir;

// Address space a reader may have: far below what holding a 10 MB file line by line takes.
// AddressSanitizer reserves more than this up front, so its builds run without the limit.
#if defined(__SANITIZE_ADDRESS__)
constexpr rlim_t kAddressSpace = RLIM_INFINITY;
#else
constexpr rlim_t kAddressSpace = 256u << 20;
#endif

struct Outcome {
    int code = -1;  // exit status, -1 when the program did not end by itself
    std::string out, err;
};

// Runs `args` in `cwd` under the address-space limit; ends it after 60 s.
Outcome run(const std::vector<std::string>& args, const std::string& cwd) {
    const std::string out = cwd + "/stdout.txt", err = cwd + "/stderr.txt";
    const pid_t pid = fork();
    if (pid == 0) {
        const rlimit limit{kAddressSpace, kAddressSpace};
        if (setrlimit(RLIMIT_AS, &limit) != 0 || chdir(cwd.c_str()) != 0 ||
            !freopen(out.c_str(), "w", stdout) || !freopen(err.c_str(), "w", stderr))
            _exit(127);
        std::vector<char*> argv;
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    Outcome outcome;
    int status = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            outcome.err = "still running after 60 s; ";
            return outcome;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (WIFEXITED(status)) outcome.code = WEXITSTATUS(status);
    outcome.out = maze_test::read_bytes(out);
    outcome.err += maze_test::read_bytes(err);
    return outcome;
}

struct Case {
    const char* name;
    std::string file;  // relative to the test folder, or absolute
    int worldbuild_code;
    std::string worldbuild_says;
    int verifier_code;  // 2: the maze cannot be read; 1: the search fails
    std::string verifier_says;
};

TEST(BoundedReaders, SpecialAndHugeMazeFiles) {
    const char* bin = std::getenv("ARENA_BIN_DIR");
    ASSERT_NE(bin, nullptr) << "run the tests through ctest";
    TempDir dir;
    ASSERT_EQ(mkfifo(dir.file("pipe.ZLN").c_str(), 0600), 0);
    dir.write("breaks.ZLN", std::string(10u << 20, '\n'));
    dir.write("line.ZLN", std::string(20u << 20, '|'));

    const std::string not_a_file = "it is a pipe or a device, not a file";
    const std::vector<Case> cases = {
        {"FIFO", "pipe.ZLN", 1, not_a_file, 2, not_a_file},
        {"/dev/zero", "/dev/zero", 1, not_a_file, 2, not_a_file},
        // Empty lines after the 16th are accepted: an empty maze, which has no way to a goal.
        {"10 MB of line breaks", "breaks.ZLN", 0, "wrote out.world (0 maze walls", 1,
         "no goal cell can be reached"},
        {"20 MB single line", "line.ZLN", 1, "line 1: 20971520 characters", 2,
         "line 1: 20971520 characters"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome world =
            run({std::string(bin) + "/worldbuild", "--world", c.file, "out.world"},
                dir.path().string());
        EXPECT_EQ(world.code, c.worldbuild_code) << world.err;
        EXPECT_NE((world.out + world.err).find(c.worldbuild_says), std::string::npos)
            << world.out << world.err;
        const Outcome verifier =
            run({std::string(bin) + "/verifier_run", c.file, "Central"}, dir.path().string());
        EXPECT_EQ(verifier.code, c.verifier_code) << verifier.err;
        EXPECT_NE((verifier.out + verifier.err).find(c.verifier_says), std::string::npos)
            << verifier.out << verifier.err;
        for (const Outcome* o : {&world, &verifier}) {
            // One line, naming the program, never an abort's report.
            if (o->code == 0 || o->err.empty()) continue;
            EXPECT_EQ(o->err.find('\n'), o->err.size() - 1) << o->err;
            EXPECT_EQ(o->err.find("terminate called"), std::string::npos) << o->err;
        }
    }
}

}  // namespace
