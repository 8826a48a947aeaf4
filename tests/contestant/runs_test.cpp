// The sample contestant on the stand-in simulator, started as the station starts it:
// "python3 contest.py" drives from the start cell to the centre; "python3 debug.py" carries
// out the control commands published on /mycontrol.

#include "contestant_process.h"
#include "world_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <csignal>
#include <cstdlib>
#include "../support/test_env.h"
#include "dds_domain.h"

using namespace contestanttest;
using namespace std::chrono_literals;

namespace {

const char* station_options = "--verbose -s libgazebo_ros_init.so -s libgazebo_ros_factory.so";

void spawn_robot(const simtest::Server& server) {
    const auto spawned =
        simtest::run(simtest::bin("gz"),
                     {"model", "-m", "ZLN_Robot", "-f", simtest::robot_model_path(), "-x", "-1.35",
                      "-y", "-1.35", "-Y", "1.5708"},
                     server.env());
    ASSERT_EQ(spawned.exit_code, 0) << spawned.err;
}

bool is_goal(const std::pair<int, int>& c) {
    return (c.first == 7 || c.first == 8) && (c.second == 7 || c.second == 8);
}

std::map<std::string, std::string> joined(std::map<std::string, std::string> a,
                                          const std::map<std::string, std::string>& b) {
    for (const auto& [k, v] : b) a[k] = v;
    return a;
}

int count_of(const std::string& text, const std::string& part) {
    int n = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

}  // namespace

TEST(ContestRun, FromTheStartCellToACentreCellOfThePrimaryMaze) {
    const int domain = testsupport::test_domain();
    const std::string src = test_support::arena_env("ARENA_SOURCE_DIR");
    simtest::Server server(src + "/world/primary.world", {station_options}, domain);
    ASSERT_TRUE(server.ready()) << server.process().err();
    OdomWatch watch(domain);
    spawn_robot(server);
    ASSERT_TRUE(watch.wait([&] { return watch.count > 0; }, 30s));
    const std::string folder = project_copy("contest-run");
    auto contest = start_script(folder, "contest.py", {"--speed", "0.4"},
                                joined(script_env(domain), server.env()));
    // Walls stop the robot short, so a run that ends in a centre cell went the maze's way.
    const bool ended = watch.wait(
        [&] {
            return (!watch.cells.empty() && is_goal(watch.cells.back())) || !contest->running();
        },
        900s);
    ASSERT_TRUE(ended) << "no centre cell reached in time\n"
                       << watch.crosstalk() << contest->out() << contest->err();
    {
        std::lock_guard<std::mutex> lock(watch.mutex);
        ASSERT_TRUE(is_goal(watch.cells.back()))
            << watch.crosstalk() << contest->out() << contest->err();
    }
    EXPECT_EQ(contest->wait(30), 0) << contest->err();
    EXPECT_TRUE(watch.wait([&] { return watch.speed == 0; }, 10s)) << "it stops in the centre";
    EXPECT_NE(contest->out().find("run 1: reached the centre cell"), std::string::npos)
        << contest->out();
    std::lock_guard<std::mutex> lock(watch.mutex);
    ASSERT_GE(watch.cells.size(), 2u);
    EXPECT_EQ(watch.cells[0], std::make_pair(0, 0));
    EXPECT_EQ(watch.cells[1], std::make_pair(0, 1)) << "the start cell opens to the north only";
    // Cell by cell: every move goes to a neighbour, never across a corner.
    for (std::size_t i = 1; i < watch.cells.size(); ++i) {
        const int step = std::abs(watch.cells[i].first - watch.cells[i - 1].first) +
                         std::abs(watch.cells[i].second - watch.cells[i - 1].second);
        EXPECT_EQ(step, 1) << "move " << i;
    }
}

TEST(ContestRun, AWallTheLaserMissesIsTakenForAWallOnceItHoldsTheRobotUp) {
    const int domain = testsupport::test_domain();
    // An open maze but for a low bar across the north side of cell (0, 3), under the laser's
    // plane: the robot sees the way open, is held up there, and goes round.
    std::string world = simtest::world_text(simtest::open_grid());
    const std::string bar =
        "<collision name=\"low_bar\"><pose frame=\"\">-1.35 -0.72 0.021 0 -0 0</pose>"
        "<geometry><box><size>0.192 0.012 0.018</size></box></geometry></collision>\n";
    world.replace(world.find("<mymark>"), 0, bar);
    simtest::Server server(simtest::write_temp("low-bar.world", world), {station_options}, domain);
    ASSERT_TRUE(server.ready()) << server.process().err();
    OdomWatch watch(domain);
    spawn_robot(server);
    ASSERT_TRUE(watch.wait([&] { return watch.count > 0; }, 30s));
    auto contest = start_script(project_copy("low-bar"), "contest.py", {"--speed", "0.4"},
                                joined(script_env(domain), server.env()));
    EXPECT_EQ(contest->wait(600), 0) << watch.crosstalk() << contest->out() << contest->err();
    EXPECT_NE(contest->err().find("taking the north side of cell (0, 3) for a wall"),
              std::string::npos)
        << contest->err();
    std::lock_guard<std::mutex> lock(watch.mutex);
    ASSERT_FALSE(watch.cells.empty());
    EXPECT_TRUE(is_goal(watch.cells.back()));
    for (const auto& cell : watch.cells) {
        EXPECT_FALSE(cell.first == 0 && cell.second == 4) << "passed the bar";
    }
}

TEST(DebugRun, StraightRunsTurnsAndARefusedCommand) {
    const int domain = testsupport::test_domain();
    // A corridor north of the start: walls east of (0, 0) and (0, 1), a wall north of (0, 4).
    simtest::Grid grid = simtest::open_grid();
    simtest::add_wall(grid, 0, 0, 'E');
    simtest::add_wall(grid, 0, 1, 'E');
    simtest::add_wall(grid, 0, 4, 'N');
    simtest::Server server(simtest::write_temp("debug.world", simtest::world_text(grid)),
                           {station_options}, domain);
    ASSERT_TRUE(server.ready()) << server.process().err();
    OdomWatch watch(domain);
    spawn_robot(server);
    ASSERT_TRUE(watch.wait([&] { return watch.count > 0; }, 30s));
    const std::string folder = project_copy("debug-run");
    auto debug = start_script(folder, "debug.py", {}, joined(script_env(domain), server.env()));

    auto done_lines = [&] { return count_of(debug->out(), "contestant_mouse: done: "); };
    auto wait_done = [&](int n) {
        return watch.wait([&] { return done_lines() >= n || !debug->running(); }, 120s);
    };
    // Two cells of 0.175 m north at 0.20 m/s, along the corridor's wall.
    watch.publish_control("0,0.085,0.12,0.075,0.12,0.085,2,0.175,0.20,10");
    ASSERT_TRUE(wait_done(1)) << watch.crosstalk() << debug->out() << debug->err();
    EXPECT_TRUE(watch.wait([&] { return watch.speed == 0; }, 10s)) << "the run ends in a stop";
    {
        std::lock_guard<std::mutex> lock(watch.mutex);
        EXPECT_NEAR(watch.y, -1.35 + 0.35, 0.02);
        EXPECT_NEAR(watch.x, -1.35, 0.01);
    }
    // A text that is not a command is refused with a message, and the next one still runs.
    watch.publish_control("1,0.2");
    // Right 90 with the calibrated headings of the settings file: east.
    watch.publish_control("2,0.50,0,1.5708,0.0,-1.5708,3.1416,-3.1416");
    ASSERT_TRUE(wait_done(2)) << debug->out() << debug->err();
    {
        std::lock_guard<std::mutex> lock(watch.mutex);
        EXPECT_NEAR(watch.yaw, 0.0, 0.02);
    }
    EXPECT_NE(debug->err().find("command \"1,0.2\" not carried out: calibration command needs 3 "
                                "fields, got 2"),
              std::string::npos)
        << debug->err();
    // Calibration back to north (the dial's 1.57), then seven cells that the wall cuts short.
    watch.publish_control("1,0.5,1.57");
    watch.publish_control("0,0.085,0.12,0.075,0.12,0.085,7,0.175,0.30,10");
    ASSERT_TRUE(wait_done(4)) << debug->out() << debug->err();
    {
        std::lock_guard<std::mutex> lock(watch.mutex);
        EXPECT_NEAR(watch.yaw, 1.57, 0.02);
        // The wall's face is at y -0.546; the run stops about 0.075 m before it, later on a
        // loaded machine (the stop goes out one laser scan late at 0.30 m/s), never at it.
        EXPECT_GT(watch.y, -0.546 - 0.075 - 0.012);
        EXPECT_LT(watch.y, -0.546 - 0.03);
        EXPECT_NEAR(watch.x, -1.35, 0.01);
    }
    EXPECT_NE(debug->out().find("stopped by the wall ahead"), std::string::npos) << debug->out();
    EXPECT_TRUE(debug->running()) << debug->err();
    // Ended by a signal while it drives (Ctrl-C in a terminal, a kill by id): the robot stops.
    watch.publish_control("1,0.5,-1.5708");
    watch.publish_control("0,0.085,0.12,0.075,0.12,0.085,3,0.175,0.10,10");
    ASSERT_TRUE(watch.wait([&] { return watch.speed > 0.05; }, 60s)) << debug->err();
    kill(debug->pid(), SIGTERM);
    EXPECT_EQ(debug->wait(10), 128 + SIGTERM);
    EXPECT_TRUE(watch.wait([&] { return watch.speed == 0; }, 10s)) << "left driving";
}
