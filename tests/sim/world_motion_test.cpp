// The kinematic world: motion against walls, the laser, the cameras and the model commands.

#include "laser_scan.h"
#include "recording_transport.h"
#include "render.h"
#include "simulation.h"
#include "world_fixture.h"

#include <gtest/gtest.h>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <cmath>
#include <cstdlib>

using namespace sim;

namespace {

// The start cell (0, 0) closed on the west, south and east, open to the north for two
// cells, with a wall across the north side of cell (0, 2).
WorldSpec start_corridor() {
    simtest::Grid grid = simtest::open_grid();
    simtest::add_wall(grid, 0, 0, 'E');
    simtest::add_wall(grid, 0, 2, 'N');
    return parse_world(simtest::world_text(grid), "corridor.world");
}

RobotModel robot() {
    const std::string path = simtest::robot_model_path();
    return parse_robot_model(read_text_file(path), path);
}

double yaw_of(const OdomData& o) { return 2 * std::atan2(o.qz, o.qw); }

void save_artifact(const std::string& name, const cv::Mat& picture, bool rgb) {
    const char* dir = std::getenv("ARENA_ARTIFACTS_DIR");
    if (!dir) return;
    cv::Mat bgr;
    if (rgb) {
        cv::cvtColor(picture, bgr, cv::COLOR_RGB2BGR);
    } else {
        bgr = picture;
    }
    cv::imwrite(std::string(dir) + "/" + name, bgr);
}

}  // namespace

TEST(Motion, DrivingIntoAWallStopsShortOfIt) {
    const WorldSpec world = start_corridor();
    const ObstacleIndex walls(world.collisions);
    const double wall_face = -0.9 - 0.006;  // south face of the wall north of cell (0, 2)
    const Body body{0.054, 0, 0.05};
    const MotionWorld mw{&walls, {}, true, walls.bounds()};
    for (double speed : {0.2, 1.0, 5.0}) {
        PlanarState s{-1.35, -1.35, M_PI / 2};
        double last_y = s.y;
        for (int i = 0; i < 3000; ++i) {
            advance(s, body, mw, speed, 0, 0.001);
            ASSERT_LE(walls.penetration({s.x, s.y}, body.radius, step_height, body.zhi), 1e-9);
            ASSERT_GE(s.y, last_y - 1e-12);
            last_y = s.y;
        }
        EXPECT_NEAR(s.y, wall_face - body.radius, 1e-4) << speed;
        EXPECT_NEAR(s.x, -1.35, 1e-9);
    }
}

TEST(Motion, TurnsInPlaceAgainstAWallAndBacksOut) {
    const WorldSpec world = start_corridor();
    const ObstacleIndex walls(world.collisions);
    const Body body{0.054, 0, 0.05};
    const MotionWorld mw{&walls, {}, true, walls.bounds()};
    PlanarState s{-1.35, -0.906 - 0.054, M_PI / 2};
    advance(s, body, mw, 0.5, 0, 0.01);
    EXPECT_NEAR(s.y, -0.96, 1e-6);  // blocked
    for (int i = 0; i < 100; ++i) advance(s, body, mw, 0, M_PI, 0.01);
    EXPECT_NEAR(std::abs(s.yaw), M_PI / 2, 1e-6);  // turned half a turn
    const double moved = advance(s, body, mw, 0.5, 0, 0.1);
    EXPECT_NEAR(moved, 0.05, 1e-9);
}

TEST(Motion, StaysOnTheFloorWhereNoWallStands) {
    // A floor without walls: the robot stops at the floor's edge instead of leaving it.
    const WorldSpec world = parse_world(
        "<sdf><world><model name='f'><link name='l'><collision name='c'><pose>0 0 0.0025 0 0 "
        "0</pose>"
        "<geometry><box><size>1 1 "
        "0.005</size></box></geometry></collision></link></model></world></sdf>",
        "floor.world");
    const ObstacleIndex floor(world.collisions);
    const MotionWorld mw{&floor, {}, true, floor.bounds()};
    PlanarState s{0, 0, 0};
    for (int i = 0; i < 2000; ++i) advance(s, Body{0.05, 0, 0.05}, mw, 1.0, 0, 0.001);
    EXPECT_NEAR(s.x, 0.5, 1e-4);
}

TEST(Motion, ARobotSpawnedInAWallMayLeaveButNotGoDeeper) {
    const WorldSpec world = start_corridor();
    const ObstacleIndex walls(world.collisions);
    const Body body{0.054, 0, 0.05};
    const MotionWorld mw{&walls, {}, true, walls.bounds()};
    PlanarState s{-1.35, -0.93, M_PI / 2};  // overlapping the wall ahead
    EXPECT_EQ(advance(s, body, mw, 0.5, 0, 0.01), 0);
    EXPECT_NEAR(advance(s, body, mw, -0.5, 0, 0.01), -0.005, 1e-9);
}

TEST(Laser, RangesAtTheFiveBeamsMatchTheWallsOfTheCell) {
    const WorldSpec world = start_corridor();
    const ObstacleIndex walls(world.collisions);
    const RobotModel m = robot();
    const std::vector<float> r = laser_ranges(m.lasers[0], {-1.35, -1.35, M_PI / 2}, 0, walls, {});
    ASSERT_EQ(r.size(), 360u);
    const double side = 0.084;         // from the cell centre to the inner face of a side wall
    EXPECT_NEAR(r[180], 0.444, 2e-4);  // front: wall north of (0, 2)
    EXPECT_NEAR(r[90], side / std::cos(M_PI / 4), 2e-4);          // right-front
    EXPECT_NEAR(r[270], side / std::cos(M_PI / 4), 2e-4);         // left-front
    EXPECT_NEAR(r[20], side / std::cos(10 * M_PI / 180), 2e-4);   // right
    EXPECT_NEAR(r[340], side / std::cos(10 * M_PI / 180), 2e-4);  // left

    // Facing east in the open cell (1, 0): nothing within range ahead but the maze's far edge.
    const std::vector<float> e = laser_ranges(m.lasers[0], {-1.17, -1.35, 0}, 0, walls, {});
    EXPECT_NEAR(e[180], 1.434 + 1.17, 2e-4);
    EXPECT_NEAR(e[20], 0.084 / std::cos(10 * M_PI / 180), 2e-4);  // the south edge
}

TEST(Laser, FarWallsReadInfinite) {
    const ObstacleIndex none(std::vector<Prism>{});
    const RobotModel m = robot();
    const std::vector<float> r = laser_ranges(m.lasers[0], {0, 0, 0}, 0, none, {});
    for (float v : r) ASSERT_TRUE(std::isinf(v) && v > 0);
}

TEST(Simulation, SpawnGivesOdometryAtThePoseFacingNorth) {
    simtest::RecordingTransport bus;
    Simulation world(start_corridor(), bus);
    world.spawn("ZLN_Robot", robot(), -1.35, -1.35, 0, 1.5708);
    world.step(100);
    const auto odom = bus.topics.at("/odom");
    EXPECT_EQ(odom->sent, 6);  // at the first step, then 50 per second
    EXPECT_NEAR(odom->odom.x, -1.35, 1e-9);
    EXPECT_NEAR(odom->odom.y, -1.35, 1e-9);
    EXPECT_NEAR(yaw_of(odom->odom), M_PI / 2, 1e-4);
    EXPECT_EQ(odom->odom.frame_id, "odom");
    EXPECT_EQ(odom->odom.child_frame_id, "base_link");
    EXPECT_EQ(bus.topics.at("/scan")->scan.ranges.size(), 360u);

    // Driven through the twist topic, then reset back to the spawn pose at rest.
    bus.handlers.at("/cmd_vel")(0.2, 0);
    world.step(1000);
    ModelInfo info;
    ASSERT_TRUE(world.model("ZLN_Robot", info));
    EXPECT_NEAR(info.y, -1.15, 1e-6);
    EXPECT_NEAR(odom->odom.linear_x, 0.2, 1e-6);
    world.reset(true, true);
    world.step(1000);
    ASSERT_TRUE(world.model("ZLN_Robot", info));
    EXPECT_NEAR(info.y, -1.35, 1e-12);
    EXPECT_NEAR(world.stats().sim_time, 1.0, 1e-9);
}

TEST(Simulation, RefusesTakenAndUnknownNamesAndRespawns) {
    simtest::RecordingTransport bus;
    Simulation world(start_corridor(), bus);
    world.spawn("a", robot(), -1.35, -1.35, 0, 0);
    EXPECT_THROW(world.spawn("a", robot(), 0, 0, 0, 0), RequestError);
    EXPECT_THROW(world.remove("b"), RequestError);
    world.remove("a");
    EXPECT_THROW(world.remove("a"), RequestError);
    world.spawn("a", robot(), -1.17, -1.35, 0, 0);
    ModelInfo info;
    ASSERT_TRUE(world.model("a", info));
    EXPECT_DOUBLE_EQ(info.x, -1.17);
}

TEST(Simulation, RendersPicturesOnlyForListeners) {
    simtest::RecordingTransport bus;
    bus.slot("/camera_world/image_raw")->wanted = false;
    bus.slot("/camera_urdf/image_raw")->wanted = false;
    Simulation world(start_corridor(), bus);
    world.spawn("ZLN_Robot", robot(), -1.35, -1.35, 0, 1.5708);
    world.step(500);
    EXPECT_EQ(bus.topics.at("/camera_world/image_raw")->sent, 0);
    EXPECT_EQ(bus.topics.at("/camera_urdf/image_raw")->sent, 0);
    bus.topics.at("/camera_world/image_raw")->wanted = true;
    bus.topics.at("/camera_urdf/image_raw")->wanted = true;
    world.step(1000);
    EXPECT_EQ(bus.topics.at("/camera_world/image_raw")->sent, 20);
    EXPECT_EQ(bus.topics.at("/camera_urdf/image_raw")->sent, 15);
}

TEST(Simulation, OverheadPictureShowsTheMazeAndTheRobot) {
    simtest::RecordingTransport bus;
    simtest::Grid grid = simtest::open_grid();
    simtest::add_wall(grid, 0, 0, 'E');
    simtest::add_wall(grid, 7, 7, 'S');
    Simulation world(parse_world(simtest::world_text(grid), "maze.world"), bus);
    world.spawn("ZLN_Robot", robot(), -1.35, -1.35, 0, 1.5708);
    world.step(50);
    const ImageData& image = bus.topics.at("/camera_world/image_raw")->image;
    ASSERT_EQ(image.encoding, "rgb8");
    ASSERT_EQ(image.width, 1000u);
    ASSERT_EQ(image.height, 1000u);
    const cv::Mat rgb(1000, 1000, CV_8UC3, const_cast<uint8_t*>(image.data.data()));
    save_artifact("sim_overhead.png", rgb, true);
    // Whether a pixel within 2 of where a world point shows (seen from 2.58 m with a
    // 1.047 rad field) passes `test`.
    const double f = 500 / std::tan(1.047 / 2);
    auto near = [&](double x, double y, double z, auto test) {
        const double depth = 2.58 - z;
        const int row = static_cast<int>(std::lround(500 - f * y / depth));
        const int col = static_cast<int>(std::lround(500 + f * x / depth));
        for (int r = row - 2; r <= row + 2; ++r) {
            for (int c = col - 2; c <= col + 2; ++c) {
                if (test(rgb.at<cv::Vec3b>(r, c))) return true;
            }
        }
        return false;
    };
    auto red = [](cv::Vec3b p) { return p[0] > 180 && p[1] < 60 && p[2] < 60; };
    auto white = [](cv::Vec3b p) { return p[0] > 200 && p[1] > 200 && p[2] > 200; };
    auto blue = [](cv::Vec3b p) { return p[2] > 150 && p[0] < 80; };
    EXPECT_TRUE(near(-1.26, -1.35, 0.055, red));   // east wall of the start cell
    EXPECT_TRUE(near(-0.09, -0.18, 0.055, red));   // south wall of cell (7, 7)
    EXPECT_FALSE(near(0.09, -0.18, 0.055, red));   // no south wall at cell (8, 7)
    EXPECT_TRUE(near(-1.44, 0.5, 0.055, red));     // west edge
    EXPECT_TRUE(near(1.44, -0.5, 0.055, red));     // east edge
    EXPECT_TRUE(near(0.45, 0.45, 0.005, white));   // an open cell's floor
    EXPECT_TRUE(near(-1.35, -1.325, 0.04, blue));  // the robot's body
}

TEST(Simulation, OverheadPicturesLeaveNoTrailOfMovingRobots) {
    // Each picture must be what a fresh render of the scene shows: the window's view renders
    // the same camera from scratch (in BGR).
    simtest::RecordingTransport bus;
    Simulation world(start_corridor(), bus);
    world.spawn("a", robot(), -1.35, -1.35, 0, 1.5708);
    world.spawn("b", robot(), -1.0, -1.2, 0, 0);
    world.command("a", 0.3, 1.0);
    world.command("b", 0.5, -2.0);
    const auto& top = bus.topics.at("/camera_world/image_raw");
    auto next_picture_matches_view = [&] {
        const int sent = top->sent;
        while (top->sent == sent) world.step();
        const ImageData& image = top->image;
        const cv::Mat rgb(static_cast<int>(image.height), static_cast<int>(image.width), CV_8UC3,
                          const_cast<uint8_t*>(image.data.data()));
        cv::Mat expected;
        cv::cvtColor(world.view(rgb.cols, rgb.rows), expected, cv::COLOR_BGR2RGB);
        return cv::norm(rgb, expected, cv::NORM_INF) == 0;
    };
    for (int frame = 0; frame < 30; ++frame) {
        ASSERT_TRUE(next_picture_matches_view()) << "picture " << frame;
        if (frame == 20) world.remove("b");
    }
    world.remove("a");
    EXPECT_TRUE(next_picture_matches_view()) << "the picture after the last robot left";
}

TEST(Simulation, FirstPersonPictureShowsTheWallAhead) {
    simtest::RecordingTransport bus;
    Simulation world(start_corridor(), bus);
    world.spawn("near", robot(), -1.35, -1.35, 0, 0);  // facing the east wall
    world.step(1);
    const ImageData near = bus.topics.at("/camera_urdf/image_raw")->image;
    world.remove("near");
    world.spawn("far", robot(), -1.35, -1.35, 0, M_PI / 2);  // facing up the corridor
    world.step(100);
    const ImageData far = bus.topics.at("/camera_urdf/image_raw")->image;
    ASSERT_EQ(near.width, 320u);
    ASSERT_EQ(near.height, 240u);
    const cv::Mat a(240, 320, CV_8UC3, const_cast<uint8_t*>(near.data.data()));
    const cv::Mat b(240, 320, CV_8UC3, const_cast<uint8_t*>(far.data.data()));
    save_artifact("sim_first_person_wall.png", a, true);
    save_artifact("sim_first_person_corridor.png", b, true);
    // 4 cm from the wall its top shows at row 22; 40 cm away, at row 110.
    const cv::Vec3b sky(179, 179, 179);
    EXPECT_EQ(a.at<cv::Vec3b>(15, 160), sky);
    EXPECT_NE(a.at<cv::Vec3b>(30, 160), sky);
    EXPECT_EQ(b.at<cv::Vec3b>(100, 160), sky);
    EXPECT_NE(b.at<cv::Vec3b>(115, 160), sky);
}

TEST(Simulation, TheStationsWorldFileShowsItsMaze) {
    const char* src = std::getenv("ARENA_SOURCE_DIR");
    ASSERT_NE(src, nullptr);
    const WorldSpec world = load_world(std::string(src) + "/world/primary.world");
    size_t walls = 0;
    for (const Prism& p : world.collisions) walls += p.name.rfind("p_", 0) == 0;
    EXPECT_GT(walls, 32u + 96u);  // the outer walls and the west and south edges at least
    simtest::RecordingTransport bus;
    Simulation sim(world, bus);
    sim.spawn("ZLN_Robot", robot(), -1.35, -1.35, 0, 1.5708);
    sim.step(1);
    const ImageData& image = bus.topics.at("/camera_world/image_raw")->image;
    const cv::Mat rgb(1000, 1000, CV_8UC3, const_cast<uint8_t*>(image.data.data()));
    save_artifact("sim_overhead_primary.png", rgb, true);
    int red = 0;
    for (int r = 0; r < rgb.rows; ++r) {
        for (int c = 0; c < rgb.cols; ++c) {
            const cv::Vec3b p = rgb.at<cv::Vec3b>(r, c);
            red += p[0] > 180 && p[1] < 60 && p[2] < 60;
        }
    }
    // Each wall's red strip covers about 0.192 m by 0.012 m, some 70 by 4 pixels.
    EXPECT_GT(red, static_cast<int>(walls) * 150);
}
