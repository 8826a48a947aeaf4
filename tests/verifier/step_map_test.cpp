// Step map and path following.

#include <gtest/gtest.h>

#include <random>

#include "maze_builder.h"
#include "re_micromouse.h"
#include "reference_step_map.h"
#include "search_rules.h"

namespace {

using verifier::KnowledgeMap;
using verifier::StepMap;
using verifier_test::MazeBuilder;

// Knows every cell of the maze, as after a complete exploration.
ReMicromouse knowing_all(const MazeBuilder& maze) {
    // Every entry becomes visited plus the cell's grid code, taken from grid row 15 - y and column
    // x.
    ReMicromouse m(maze.grid(), 0);
    for (int x = 0; x < 16; ++x) {
        for (int y = 0; y < 16; ++y) m.mapblock[x][y] = "1" + m.array[15 - y][x];
    }
    return m;
}

// Counts the cells whose step is not 255, the value left in unreached cells.
int reached(const StepMap& steps) {
    int count = 0;
    for (const auto& column : steps) {
        for (int v : column) count += v != 255;
    }
    return count;
}

TEST(StepMap, UnvisitedTargetAndFreshModel) {
    ReMicromouse m(MazeBuilder().open_field().grid(), 0);
    // The target (9, 4) is unvisited with entry "00000", so the build marks it 1 and spreads no
    // further.
    m.mapstepedit(9, 4);
    EXPECT_EQ(m.mapstep.value()[9][4], 1);
    EXPECT_EQ(reached(*m.mapstep), 1);
    // Through the start entry's one open side the neighbour (0, 1) gets 2, but being unvisited it
    // is not expanded further.
    m.mapstepedit(0, 0);
    EXPECT_EQ((*m.mapstep)[0][0], 1);
    EXPECT_EQ((*m.mapstep)[0][1], 2);
    EXPECT_EQ(reached(*m.mapstep), 2);
}

TEST(StepMap, LoopTakesTheShorterWayRound) {
    // A ring of 12 cells round the square (2..5, 2..5).
    MazeBuilder maze;
    maze.corridor({{2, 2},
                   {3, 2},
                   {4, 2},
                   {5, 2},
                   {5, 3},
                   {5, 4},
                   {5, 5},
                   {4, 5},
                   {3, 5},
                   {2, 5},
                   {2, 4},
                   {2, 3},
                   {2, 2}});
    ReMicromouse m = knowing_all(maze);
    // The target gets 1 and every cell one more than its fewest moves, so the opposite corner (5,
    // 5) gets 7 by either way round.
    m.mapstepedit(2, 2);
    const StepMap& s = *m.mapstep;
    EXPECT_EQ(s[5][2], 4);
    EXPECT_EQ(s[2][5], 4);
    EXPECT_EQ(s[5][5], 7);  // six moves either way
    EXPECT_EQ(s[4][5], 6);
    EXPECT_EQ(s[5][4], 6);
    EXPECT_EQ(reached(s), 12);
}

TEST(StepMap, SerpentineStopsAt254) {
    MazeBuilder maze;
    std::vector<verifier::Cell> path;
    // Rows alternate direction so the 256 cells form one path; each cell opens towards the next,
    // east or west, or north at a row end.
    for (int y = 0; y < 16; ++y) {
        for (int i = 0; i < 16; ++i) path.emplace_back(y % 2 == 0 ? i : 15 - i, y);
    }
    for (std::size_t i = 1; i < path.size(); ++i) {
        const int dx = path[i].first - path[i - 1].first;
        maze.open(path[i - 1].first, path[i - 1].second, dx == 1 ? 1 : dx == -1 ? 3 : 0);
    }
    ReMicromouse m = knowing_all(maze);
    m.mapstepedit(0, 0);
    for (std::size_t i = 0; i < path.size(); ++i) {
        // The i-th path cell should get i + 1 while that stays at most 254; cells 254 and 255 keep
        // 255, unreached.
        const int want = i < 254 ? int(i) + 1 : 255;
        EXPECT_EQ((*m.mapstep)[path[i].first][path[i].second], want) << i;
    }
}

TEST(StepMap, BreadthFirstEqualsTheDepthFirstBuild) {
    // A fixed seed makes every round repeatable; a failure message names round and target.
    std::mt19937 random(20261216);
    // Besides '0' and '1' (weighted three to one), blanks and 'x' check that both builds treat odd
    // side characters alike; open_percent runs from 30 to 99 over the rounds.
    const char kinds[] = {'0', '1', '1', '1', ' ', 'x'};
    for (int round = 0; round < 3000; ++round) {
        KnowledgeMap map;
        const int open_percent = 30 + round % 70;
        for (auto& column : map) {
            for (auto& entry : column) {
                // One entry in four is unvisited.
                entry = std::string(1, random() % 4 == 0 ? '0' : '1');
                for (int k = 0; k < 4; ++k) {
                    entry += int(random() % 100) < open_percent ? '1' : kinds[random() % 6];
                }
            }
        }
        const int dx = int(random() % 16), dy = int(random() % 16);
        ASSERT_EQ(verifier::build_step_map(map, dx, dy),
                  verifier_test::depth_first_step_map(map, dx, dy))
            << "round " << round << " target " << dx << "," << dy;
    }
}

TEST(StepMap, TargetOutsideTheMazeFails) {
    ReMicromouse m(MazeBuilder().grid(), 0);
    // Targets with x or y outside 0..15 throw instead of indexing past the map.
    EXPECT_THROW(m.mapstepedit(16, 0), verifier::SearchError);
    EXPECT_THROW(m.mapstepedit(0, -1), verifier::SearchError);
}

TEST(PathFollowing, OnTheTargetNoMove) {
    ReMicromouse m(MazeBuilder().open_field().grid(), 0);
    m.dir = 2;
    // Already on the target: the map is built, but the mouse neither turns nor moves.
    m.objectgoto(0, 0);
    EXPECT_EQ((*m.mapstep)[0][0], 1);
    EXPECT_EQ(m.dir, 2);
    EXPECT_EQ(m.mouse_x, 0);
    EXPECT_EQ(m.mouse_y, 0);
}

// The cells the mouse leaves, in order, on its way to (dx, dy).
std::vector<verifier::Cell> walk(ReMicromouse& m, int dx, int dy) {
    // Records the position before each move, so the list holds the cells left behind and never the
    // target.
    std::vector<verifier::Cell> cells;
    verifier::PathOptions options;
    options.before_move = [&] { cells.emplace_back(m.mouse_x, m.mouse_y); };
    verifier::follow_step_map(m, dx, dy, options);
    EXPECT_EQ(m.mouse_x, dx);
    EXPECT_EQ(m.mouse_y, dy);
    return cells;
}

TEST(PathFollowing, FirstLowerSideInOrderNorthEastSouthWest) {
    // Every cell of an open field is known, so steps grow with distance and ties between sides are
    // common.
    ReMicromouse m = knowing_all(MazeBuilder().open_field());
    using Cells = std::vector<verifier::Cell>;
    const struct {
        verifier::Cell from, to;
        Cells path;
        int last_heading;
    } cases[] = {
        {{3, 3}, {5, 6}, Cells{{3, 3}, {3, 4}, {3, 5}, {3, 6}, {4, 6}}, 1},  // north before east
        {{3, 6}, {5, 3}, Cells{{3, 6}, {4, 6}, {5, 6}, {5, 5}, {5, 4}}, 2},  // east before south
        {{6, 6}, {4, 3}, Cells{{6, 6}, {6, 5}, {6, 4}, {6, 3}, {5, 3}}, 3},  // south before west
    };
    // One model serves all cases; each starts from the set cell with the heading the previous walk
    // left.
    for (const auto& k : cases) {
        m.mouse_x = k.from.first;
        m.mouse_y = k.from.second;
        EXPECT_EQ(walk(m, k.to.first, k.to.second), k.path);
        EXPECT_EQ(m.dir, k.last_heading);
    }
}

TEST(PathFollowing, PassesThroughAnUnvisitedCellAndRecordsIt) {
    ReMicromouse m(MazeBuilder().open_field().grid(), 0);
    // Only the start and these three cells are known; (1, 1) stays unvisited.
    for (auto [x, y] : {std::pair{0, 1}, {0, 2}, {1, 2}})
        m.mapblock[x][y] = "1" + m.array[15 - y][x];
    m.mouse_x = 1;
    m.mouse_y = 2;
    using Cells = std::vector<verifier::Cell>;
    // From (1, 2), step 4, the first lower side in order is south to (1, 1), step 3, reached
    // because the known (0, 1) opens east to it.
    EXPECT_EQ(walk(m, 0, 0), (Cells{{1, 2}, {1, 1}, {0, 1}}));
    // Entering (1, 1) records its open-field code.
    EXPECT_EQ(m.mapblock[1][1], "11111");
}

}  // namespace
