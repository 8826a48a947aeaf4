// The search model's one-cell operations and the crossway strategies.

#include "re_micromouse.h"

#include <gtest/gtest.h>

#include "maze_builder.h"
#include "search_rules.h"

namespace {

using verifier_test::MazeBuilder;

// A model over a maze with no inner walls, for tests that set position and knowledge map by hand.
ReMicromouse open_field_mouse(int id = 0) {
    return ReMicromouse(MazeBuilder().open_field().grid(), id);
}

TEST(SearchModel, FreshModelKnowsOnlyTheStartCell) {
    // The grid opens (0, 0) to the east; the model's fixed start entry does not.
    ReMicromouse m(MazeBuilder().open(0, 0, 0).open(0, 0, 1).grid(), 0);
    EXPECT_EQ(m.mouse_x, 0);
    EXPECT_EQ(m.mouse_y, 0);
    EXPECT_EQ(m.dir, 0);
    EXPECT_TRUE(m.crosswaystack.empty());
    EXPECT_FALSE(m.mapstep.has_value());
    EXPECT_EQ(m.mapblock[0][0], "10001");
    EXPECT_EQ(m.mapblock[5][9], "00000");
    const RelativeWalls walls = m.abs_to_rel();
    // Seen relative to heading 0, front, right, back and left read "1000": only the front is open.
    EXPECT_EQ(walls.frontpath + walls.rightpath + walls.backpath + walls.leftpath, "1000");
    EXPECT_EQ(m.get_laser(), (std::array<double, 5>{0.1, 0, 0.5, 0, 0.1}));
    // One way onward: the start cell's single open side leads to an unvisited neighbour.
    EXPECT_EQ(m.crosswaycheck(), 1);
}

TEST(SearchModel, Turns) {
    ReMicromouse m = open_field_mouse();
    struct Case {
        int from;
        void (ReMicromouse::*turn)();
        int to;
    };
    // Headings wrap modulo 4: left from 0 gives 3, right from 3 gives 0, back from 1 gives 3; each
    // case sets dir first, so one model serves all.
    for (const Case& k :
         {Case{0, &ReMicromouse::turnleft, 3}, Case{3, &ReMicromouse::turnright, 0},
          Case{1, &ReMicromouse::turnback, 3}, Case{2, &ReMicromouse::turnright, 3}}) {
        m.dir = k.from;
        (m.*k.turn)();
        EXPECT_EQ(m.dir, k.to) << k.from;
    }
}

TEST(SearchModel, MoveRecordsWallsOnFirstEntryOnly) {
    // A corridor north from the start, with (0, 1) also open to the east.
    const MazeBuilder maze = MazeBuilder().corridor({{0, 0}, {0, 1}, {0, 2}}).open(0, 1, 1);
    ReMicromouse m(maze.grid(), 0);
    m.moveoneblock();
    EXPECT_EQ(m.mouse_y, 1);
    // The entry is the visited flag plus the grid code of (0, 1), read at grid row 15 - y = 14,
    // column x = 0.
    EXPECT_EQ(m.mapblock[0][1], "1" + m.array[14][0]);
    EXPECT_EQ(m.mapblock[0][1], "10111");
    m.mapblock[0][1] = "1xxxx";  // a later entry must not record again
    // Back to the start and north again re-enters (0, 1); the placeholder shows that nothing was
    // written over it.
    m.turnback();
    m.moveoneblock();
    m.turnback();
    m.moveoneblock();
    EXPECT_EQ(m.mapblock[0][1], "1xxxx");
    EXPECT_EQ(m.mapblock[0][0], "10001");
}

TEST(SearchModel, MoveIgnoresWallsButNeverLeavesTheMaze) {
    // A grid of closed cells: moveoneblock goes through inner walls all the same.
    ReMicromouse m(MazeBuilder().grid(), 0);
    m.turnright();
    m.moveoneblock();  // through the wall east of the start cell
    EXPECT_EQ(m.mouse_x, 1);
    m.turnright();
    try {
        // Heading south from row 0 would leave the maze; the error names cell and heading, and the
        // checks below show the mouse stayed put.
        m.moveoneblock();
        ADD_FAILURE() << "moved off the maze";
    } catch (const verifier::SearchError& e) {
        EXPECT_NE(std::string(e.what()).find("(1, 0) heading south"), std::string::npos)
            << e.what();
    }
    EXPECT_EQ(m.mouse_x, 1);
    EXPECT_EQ(m.mouse_y, 0);
}

TEST(SearchModel, GoalCells) {
    ReMicromouse m = open_field_mouse();
    // The goal is the 2 by 2 block with x and y in 7..8; each false case lies one step outside it,
    // plus the start cell.
    for (auto [x, y, goal] : {std::tuple{7, 7, true},
                              {7, 8, true},
                              {8, 7, true},
                              {8, 8, true},
                              {6, 7, false},
                              {9, 8, false},
                              {7, 9, false},
                              {0, 0, false}}) {
        m.mouse_x = x;
        m.mouse_y = y;
        EXPECT_EQ(m.destinationcheck(), goal) << x << "," << y;
    }
}

TEST(SearchModel, CrosswayCountReadsTheKnowledgeMap) {
    ReMicromouse m = open_field_mouse();
    m.mouse_x = 5;
    m.mouse_y = 5;
    // All four sides open and every neighbour unvisited: four ways.
    m.mapblock[5][5] = "11111";
    EXPECT_EQ(m.crosswaycheck(), 4);
    m.mapblock[5][6] = "10000";  // visited: its own walls do not matter
    m.mapblock[4][5] = "11111";
    // With the north and west neighbours visited, only the east and south ways remain.
    EXPECT_EQ(m.crosswaycheck(), 2);
    m.mapblock[5][5] = "1 1 1";  // blanks never count as openings
    EXPECT_EQ(m.crosswaycheck(), 1);
    // Marking the south neighbour visited removes the last way.
    m.mapblock[5][4] = "1    ";
    EXPECT_EQ(m.crosswaycheck(), 0);
    // An opening in the outer wall leads nowhere.
    m.mouse_x = 15;
    // At x = 15 the only open side faces off the maze, so it counts as no way.
    m.mapblock[15][5] = "10010";
    EXPECT_EQ(m.crosswaycheck(), 0);
}

TEST(SearchModel, LaserIgnoresTheBackWall) {
    ReMicromouse m = open_field_mouse();
    m.mouse_x = 3;
    m.mouse_y = 3;
    m.dir = 1;  // front east, right south, back west, left north
    m.mapblock[3][3] = "10110";
    const auto laser = m.get_laser();
    // Changing only the back side leaves all five readings unchanged.
    m.mapblock[3][3] = "11110";
    EXPECT_EQ(m.get_laser(), laser);
    EXPECT_EQ(laser, (std::array<double, 5>{0.1, 0, 0.5, 0, 0.5}));
}

TEST(SearchModel, FillerAndShortCodesReadAsWalls) {
    // A maze file of one short line: cell 15 of row 0 gets two characters, row 1 blanks.
    verifier::MazeGrid grid = MazeBuilder().grid();
    grid[15][1] = "     ";
    grid[15][2] = "01";
    ReMicromouse m(grid, 0);
    m.turnright();
    m.moveoneblock();
    // Blanks are recorded as they stand; relative walls read as blanks, and blanks count as no
    // way.
    EXPECT_EQ(m.mapblock[1][0], "1    ");
    const RelativeWalls walls = m.abs_to_rel();
    EXPECT_EQ(walls.frontpath + walls.rightpath + walls.backpath + walls.leftpath, "    ");
    EXPECT_EQ(m.crosswaycheck(), 0);
    m.moveoneblock();
    // The short code is padded with blanks to a full entry: "1", then "01", then two blanks.
    EXPECT_EQ(m.mapblock[2][0], "101  ");
}

// Sets the mouse on an interior cell whose front, right and left lead to unvisited cells.
ReMicromouse at_crossway(int x, int y, int dir, bool front_open = true) {
    ReMicromouse m = open_field_mouse();
    m.mouse_x = x;
    m.mouse_y = y;
    m.dir = dir;
    m.mapblock[x][y] = "11111";
    // Closing the side ahead leaves a cell with right and left ways only.
    if (!front_open) m.mapblock[x][y][verifier::side_index(dir)] = '0';
    return m;
}

// Takes the model by value, so a rule runs on a copy and the caller's model keeps its heading and
// map for the next call.
int after(ReMicromouse m, void (ReMicromouse::*rule)()) {
    (m.*rule)();
    return m.dir;
}

TEST(Strategies, PreferenceRules) {
    // At (4, 4) heading north with all sides open, the plain rules turn right or left while the
    // front-first rules keep the heading.
    ReMicromouse m = at_crossway(4, 4, 0);
    EXPECT_EQ(after(m, &ReMicromouse::rightmethod), 1);
    EXPECT_EQ(after(m, &ReMicromouse::leftmethod), 3);
    EXPECT_EQ(after(m, &ReMicromouse::frontrightmethod), 0);
    EXPECT_EQ(after(m, &ReMicromouse::frontleftmethod), 0);
    m.mapblock[5][4] = "1xxxx";  // right neighbour visited: front next
    EXPECT_EQ(after(m, &ReMicromouse::rightmethod), 0);
    m.mapblock[4][4] = "11100";  // east closed, the front too: left remains
    // Resetting (5, 4) to unvisited no longer matters once the cell's own east side is closed.
    m.mapblock[5][4] = "00000";
    EXPECT_EQ(after(m, &ReMicromouse::rightmethod), 3);
    m.mapblock[3][4] = "10000";  // nothing qualifies: no turn
    EXPECT_EQ(after(m, &ReMicromouse::rightmethod), 0);
    EXPECT_EQ(after(m, &ReMicromouse::frontleftmethod), 0);
}

TEST(Strategies, StartCellHeadingEastTurnsLeft) {
    ReMicromouse m = open_field_mouse();
    m.dir = 1;
    m.rightmethod();
    EXPECT_EQ(m.dir, 0);
}

// Which rule ran is told by two layouts: all three sides open, and the front closed.
struct RuleOutcome {
    // The two layouts tell every rule apart for heading d: right-hand gives d+1 in both, left-hand
    // d-1 in both, front-right d then d+1, front-left d then d-1, all modulo 4.
    int all_open, front_closed;
};

RuleOutcome outcome(int x, int y, int dir, void (ReMicromouse::*rule)()) {
    // Each layout gets a fresh mouse from at_crossway.
    return {after(at_crossway(x, y, dir), rule), after(at_crossway(x, y, dir, false), rule)};
}

TEST(Strategies, CentreSeekingRuleByHalfAndHeading) {
    using R = ReMicromouse;
    using Rule = void (ReMicromouse::*)();
    // Each table gives the rule expected for headings 0 to 3 in one quarter, named with x growing
    // east and y north; halves pairs a cell in each quarter with its table.
    const Rule sw[4] = {&R::frontrightmethod, &R::frontleftmethod, &R::leftmethod, &R::rightmethod};
    const Rule nw[4] = {&R::rightmethod, &R::frontrightmethod, &R::frontleftmethod, &R::leftmethod};
    const Rule se[4] = {&R::frontleftmethod, &R::leftmethod, &R::rightmethod, &R::frontrightmethod};
    const Rule ne[4] = {&R::leftmethod, &R::rightmethod, &R::frontrightmethod, &R::frontleftmethod};
    const struct {
        int x, y;
        const Rule* rules;
    } halves[] = {{3, 3, sw}, {3, 12, nw}, {12, 3, se}, {12, 12, ne}};
    for (const auto& half : halves) {
        for (int dir = 0; dir < 4; ++dir) {
            const RuleOutcome want = outcome(half.x, half.y, dir, half.rules[dir]);
            const RuleOutcome got = outcome(half.x, half.y, dir, &R::centralmethod);
            EXPECT_EQ(got.all_open, want.all_open) << half.x << "," << half.y << " dir " << dir;
            EXPECT_EQ(got.front_closed, want.front_closed)
                << half.x << "," << half.y << " dir " << dir;
        }
    }
}

TEST(Strategies, CentreSeekingHalfBoundaries) {
    // Heading north: front-right (no turn, then right), front-left (no turn, then left),
    // right-hand (right in both layouts).
    const struct {
        int x, y;
        RuleOutcome want;
    } cases[] = {{7, 0, {0, 1}}, {8, 0, {0, 3}}, {0, 7, {0, 1}}, {0, 8, {1, 1}}};
    // Cells on either side of 7 and 8 on each axis: x = 8 switches to the front-left rule, y = 8
    // to the right-hand rule.
    for (const auto& k : cases) {
        const RuleOutcome got = outcome(k.x, k.y, 0, &ReMicromouse::centralmethod);
        EXPECT_EQ(got.all_open, k.want.all_open) << k.x << "," << k.y;
        EXPECT_EQ(got.front_closed, k.want.front_closed) << k.x << "," << k.y;
    }
}

TEST(Strategies, HookRunsTheStrategyOfItsId) {
    // At (3, 3) heading north with all sides open, id 0 gives the centre rule's outcome (no turn),
    // id 1 turns right, id 2 left, and ids 3 and -1 leave the heading at 0.
    for (auto [id, dir] : {std::pair{0, 0}, {1, 1}, {2, 3}, {3, 0}, {-1, 0}}) {
        ReMicromouse m = at_crossway(3, 3, 0);
        m.id = id;
        m.crosswaychoice();
        EXPECT_EQ(m.dir, dir) << id;
    }
}

}  // namespace
