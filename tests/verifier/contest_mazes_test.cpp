// Every strategy on every contest maze of the project's maze folder.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "../support/test_env.h"
#include "maze_reader.h"
#include "re_micromouse.h"
#include "search_rules.h"

namespace {

// Finds the mazes in the folder named by ARENA_MAZES_DIR. The extension match is case-sensitive,
// so ".zln" files are skipped. Sorting fixes the order, which directory_iterator leaves
// unspecified.
std::vector<std::filesystem::path> maze_files() {
    const std::string dir = test_support::arena_env("ARENA_MAZES_DIR");
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        if (entry.path().extension() == ".ZLN") files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    return files;
}

TEST(ContestMazes, EveryStrategyReachesAGoalOrSaysWhyNot) {
    const auto files = maze_files();
    // Without this minimum, a wrong or empty folder would pass with no maze checked.
    ASSERT_GE(files.size(), 12u) << "ARENA_MAZES_DIR holds the contest mazes";
    for (const auto& file : files) {
        const verifier::MazeGrid grid =
            verifier::read_maze_file(file, verifier::WallCharset::Spaces);
        for (int id : {0, 1, 2}) {
            SCOPED_TRACE(file.filename().string() + " strategy " + std::to_string(id));
            ReMicromouse m(grid, id);
            try {
                const verifier::Exploration run = verifier::explore(m);
                // The copy is moved to the reported destination to confirm it is a goal cell
                // without moving m, which explore leaves at (0, 0).
                ReMicromouse at_goal = m;
                std::tie(at_goal.mouse_x, at_goal.mouse_y) = run.destination;
                EXPECT_TRUE(at_goal.destinationcheck());
                EXPECT_EQ(std::make_pair(m.mouse_x, m.mouse_y), verifier::Cell(0, 0));
                const int best =
                    verifier::follow_step_map(m, run.destination.first, run.destination.second);
                // Following the step map from the start must need no more moves than exploring
                // did.
                EXPECT_LE(best, run.moves);
                EXPECT_EQ(std::make_pair(m.mouse_x, m.mouse_y), run.destination);
            } catch (const verifier::SearchError& e) {
                // A SearchError passes only when it says the goal is unreachable; any other
                // message fails.
                EXPECT_NE(std::string(e.what()).find("no goal cell can be reached"),
                          std::string::npos)
                    << e.what();
            }
        }
    }
}

}  // namespace
