// Exploration, back-tracking, the fast run and their failures.

#include <gtest/gtest.h>

#include "maze_builder.h"
#include "re_micromouse.h"
#include "search_rules.h"

namespace {

using verifier::Cell;
using verifier_test::MazeBuilder;

std::string search_error(ReMicromouse& m) {
    try {
        m.mazesearch();
    } catch (const verifier::SearchError& e) {
        return e.what();
    }
    return "";
}

TEST(Exploration, OpenFieldCentreSeekingGoesNorthThenEast) {
    ReMicromouse m(MazeBuilder().open_field().grid(), 0);
    const verifier::Exploration run = verifier::explore(m);
    EXPECT_EQ(run.destination, Cell(7, 8));
    EXPECT_EQ(run.moves, 15);  // eight cells north, seven east
    EXPECT_EQ(run.cycles, 16);
    EXPECT_EQ(m.mouse_x, 0);
    EXPECT_EQ(m.mouse_y, 0);
    EXPECT_EQ((*m.mapstep)[0][0], 1);
}

TEST(Exploration, OpenFieldLeftHandSpiralsInwards) {
    // Ring after ring along the outer wall; the innermost ring starts in (7, 7).
    ReMicromouse m(MazeBuilder().open_field().grid(), 2);
    const verifier::Exploration run = verifier::explore(m);
    EXPECT_EQ(run.destination, Cell(7, 7));
    EXPECT_EQ(run.moves, 252);
}

TEST(Exploration, ResultAndFastRunEndOnTheStartCell) {
    for (int id : {0, 1, 2}) {
        ReMicromouse m(MazeBuilder().open_field().grid(), id);
        const auto [flag, destination] = m.mazesearch();
        EXPECT_EQ(flag, 1);
        m.mouse_x = destination.first;  // destination really is a goal cell
        m.mouse_y = destination.second;
        EXPECT_TRUE(m.destinationcheck()) << id;
        m.mouse_x = m.mouse_y = 0;
        m.spurt(destination);
        EXPECT_EQ(m.mouse_x, 0);
        EXPECT_EQ(m.mouse_y, 0);
        EXPECT_EQ((*m.mapstep)[0][0], 1);
    }
}

TEST(Exploration, BranchCellIsPushedAgainWhileTwoWaysRemain) {
    // (1, 1) has three dead ends beside the way in: north, east and south.
    MazeBuilder maze;
    maze.corridor({{0, 0}, {0, 1}, {1, 1}, {1, 2}}).open(1, 1, 1).open(1, 1, 2);
    ReMicromouse m(maze.grid(), 1);
    std::vector<std::tuple<int, int, std::size_t>> cycles;
    try {
        verifier::explore(
            m, [&] { cycles.emplace_back(m.mouse_x, m.mouse_y, m.crosswaystack.size()); });
        ADD_FAILURE() << "a maze without a reachable goal";
    } catch (const verifier::SearchError&) {
        // Expected: the cycles seen until the search gives up are what is checked.
    }
    using C = std::tuple<int, int, std::size_t>;
    const std::vector<C> want = {C{0, 0, 0}, C{0, 1, 0}, C{1, 1, 0}, C{1, 0, 1},
                                 C{1, 1, 0}, C{2, 1, 1}, C{1, 1, 0}, C{1, 2, 0}};
    EXPECT_EQ(cycles, want);
}

TEST(Exploration, DeadMazeEndsWithAClearError) {
    ReMicromouse m(MazeBuilder().corridor({{0, 0}, {0, 1}, {0, 2}}).grid(), 0);
    const std::string error = search_error(m);
    EXPECT_NE(error.find("no goal cell can be reached"), std::string::npos) << error;
    EXPECT_NE(error.find("all 3 cells"), std::string::npos) << error;
    EXPECT_EQ(m.mouse_y, 2);  // on the dead end, turned back
    EXPECT_EQ(m.dir, 2);
}

TEST(Exploration, BoundsEndRunsThatGoOnTooLong) {
    ReMicromouse m(MazeBuilder().open_field().grid(), 0);
    try {
        verifier::explore(m, {}, 10);  // the goal is 16 cycles away
        ADD_FAILURE() << "no bound";
    } catch (const verifier::SearchError& e) {
        EXPECT_STREQ(e.what(), "the exploration did not reach a goal cell within 10 cycles");
    }
    EXPECT_EQ(m.mouse_y, 8);
    verifier::PathOptions options;
    options.max_moves = 3;
    EXPECT_THROW(verifier::follow_step_map(m, 0, 0, options), verifier::SearchError);
    options.max_moves = 7;  // the rest of the way home
    EXPECT_EQ(verifier::follow_step_map(m, 0, 0, options), 7);
}

TEST(Exploration, OpeningInTheOuterWallIsNoWayOut) {
    // The corridor's end is open to the east, off the maze.
    MazeBuilder maze;
    maze.corridor({{0, 0}, {0, 1}, {1, 1}, {2, 1}}).open(2, 1, 1);
    ReMicromouse m(maze.grid(), 1);
    EXPECT_NE(search_error(m).find("no goal cell can be reached"), std::string::npos);
}

TEST(Exploration, GoalEnteredWhileBackTrackingEndsTheSearch) {
    // The goal cell U (7, 7) joins Y (7, 6) and W (6, 7); the other goal cells are shut.
    // Y and W are branch cells with U untried; from the dead end D (8, 6) the way back to W
    // runs D, Y, U, W, through the goal cell that exploration has not entered.
    MazeBuilder maze;
    maze.corridor({{0, 0}, {0, 1}, {1, 1}, {2, 1}, {3, 1}, {4, 1}, {5, 1}, {6, 1}, {7, 1}, {7, 2},
                   {7, 3}, {7, 4}, {7, 5}, {7, 6}, {6, 6}, {5, 6}, {5, 7}, {6, 7}, {6, 8}, {6, 9},
                   {7, 9}, {8, 9}, {9, 9}, {9, 8}, {9, 7}, {9, 6}, {8, 6}, {7, 6}, {7, 7}, {6, 7}});
    ReMicromouse m(maze.grid(), 2);
    std::vector<Cell> cells;
    const verifier::Exploration run =
        verifier::explore(m, [&] { cells.emplace_back(m.mouse_x, m.mouse_y); });
    EXPECT_EQ(run.destination, Cell(7, 7));
    ASSERT_GE(cells.size(), 2u);
    EXPECT_EQ(cells[cells.size() - 2], Cell(8, 6));  // the dead end, then the goal
    EXPECT_EQ(cells.back(), Cell(7, 7));

    // The same loop without the early stop walks on to W and later runs out of branch cells.
    ReMicromouse plain(maze.grid(), 2);
    std::string error;
    try {
        for (int cycle = 0; cycle < 1000; ++cycle) {
            if (plain.destinationcheck()) break;
            const int ways = plain.crosswaycheck();
            if (ways > 0) {
                if (ways > 1) plain.crosswaystack.emplace_back(plain.mouse_x, plain.mouse_y);
                plain.crosswaychoice();
                plain.moveoneblock();
                continue;
            }
            plain.turnback();
            if (plain.crosswaystack.empty()) throw verifier::SearchError("no branch cell");
            const Cell branch = plain.crosswaystack.back();
            plain.crosswaystack.pop_back();
            plain.objectgoto(branch.first, branch.second);
        }
    } catch (const verifier::SearchError& e) {
        error = e.what();
    }
    EXPECT_EQ(error, "no branch cell");
    EXPECT_EQ(plain.mapblock[7][7][0], '1');  // although the mouse stood in the goal cell
}

}  // namespace
