// World files and robot model files: what is read from them and how faults are reported.

#include "robot_model.h"
#include "ros_names.h"
#include "world_file.h"
#include "world_fixture.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace sim;

namespace {

// Runs f and returns the text of the ModelFileError it throws, or "(no error)" when it returns
// normally, so a case that parses without fault fails the later find with a readable message;
// exceptions of other types pass through and fail the test.
std::string message_of(const std::function<void()>& f) {
    try {
        f();
    } catch (const ModelFileError& e) {
        return e.what();
    }
    return "(no error)";
}

}  // namespace

TEST(WorldFile, ReadsWallsFloorAndOverheadCamera) {
    simtest::Grid grid = simtest::open_grid();
    simtest::add_wall(grid, 0, 0, 'E');
    // The text is the fixture's open grid plus one wall on the east side of cell (0, 0), which
    // adds the single inner wall counted below.
    const WorldSpec w = parse_world(simtest::world_text(grid), "maze.world");
    // Floor, 32 outer walls, 16 west walls of column 0, 16 south walls of row 15, one inner
    // wall and the camera's own small box.
    EXPECT_EQ(w.collisions.size(), 1u + 32u + 16u + 16u + 1u + 1u);
    EXPECT_TRUE(w.ground_plane);
    EXPECT_DOUBLE_EQ(w.step_size, 0.001);
    ASSERT_EQ(w.cameras.size(), 1u);
    const CameraParams& cam = w.cameras[0];
    EXPECT_EQ(cam.topic, "/camera_world/image_raw");
    EXPECT_EQ(cam.width, 1000);
    EXPECT_EQ(cam.height, 1000);
    EXPECT_DOUBLE_EQ(cam.rate, 20);
    EXPECT_NEAR(cam.pose.p.z, 2.58, 1e-9);
    EXPECT_LT(cam.pose.rotate({1, 0, 0}).z, -0.99);  // looks straight down
    EXPECT_GT(cam.pose.rotate({0, 0, 1}).y, 0.99);   // picture's up is north

    // The east wall of the start cell: a box centred at x -1.26 across y -1.35.
    bool found = false;
    // Every prism is visited; found records that at least one carries this name, since the loop
    // body alone would pass silently if none did.
    for (const Prism& p : w.collisions) {
        if (p.name != "p_15_1_W") continue;
        found = true;
        // bounds_of gives the axis-aligned extent of the footprint: 0.012 wide in x (-1.266 to
        // -1.254) and 0.192 long in y (-1.446 to -1.254), whose midpoints are -1.26 and -1.35.
        const Box2 b = bounds_of(p.foot);
        EXPECT_NEAR(b.x0, -1.266, 1e-5);  // yaw 1.5708 is not quite a quarter turn
        EXPECT_NEAR(b.x1, -1.254, 1e-5);
        EXPECT_NEAR(b.y0, -1.446, 1e-4);
        EXPECT_NEAR(b.y1, -1.254, 1e-4);
        // The wall is 0.05 tall and starts 0.005 above the ground; the robot test below checks
        // that its laser sits inside this band.
        EXPECT_NEAR(p.zmin, 0.005, 1e-9);
        EXPECT_NEAR(p.zmax, 0.055, 1e-9);
    }
    EXPECT_TRUE(found);
}

// Each case feeds text under the name bad.world; the message must contain the expected part and
// start with the file name, so every fault report is traced to its file.
TEST(WorldFile, RefusesFaultyFilesNamingFileAndFault) {
    struct Case {
        const char* text;
        const char* expected;
    } cases[] = {
        {"<sdf><world><model name='m'><link name='l'>", "bad.world: not well-formed XML at line 1"},
        {"<robot name='r'/>", "bad.world: the root element is <robot>"},
        {"<sdf version='1.6'/>", "bad.world: <sdf>: holds no <world> element"},
        {"<sdf><world><model name='m'><link name='l'><collision name='c'><geometry><box>"
         "<size>0.1 x 0.1</size></box></geometry></collision></link></model></world></sdf>",
         "<collision name=\"c\">/<geometry>/<box>/<size>: expected 3 number(s), found \"0.1 x "
         "0.1\""},
        {"<sdf><world><model name='m'><link name='l'><collision name='c'><geometry><box>"
         "<size>0.1 -1 0.1</size></box></geometry></collision></link></model></world></sdf>",
         "negative size"},
        {"<sdf><world><model name='m'><pose>0 0 0</pose></model></world></sdf>",
         "<model name=\"m\">/<pose>: expected 6 number(s)"},
        {"<sdf><world><physics><max_step_size>0</max_step_size></physics></world></sdf>",
         "<max_step_size>: must be a number above 0"},
        {"<sdf><world><model name='m'><link name='l'><sensor name='s' type='camera'><camera>"
         "<image><width>0</width></image></camera></sensor></link></model></world></sdf>",
         "<width>: must be a whole number from 1 to 10000"},
    };
    for (const Case& c : cases) {
        const std::string msg = message_of([&] { parse_world(c.text, "bad.world"); });
        EXPECT_NE(msg.find(c.expected), std::string::npos) << c.text << "\n  gave: " << msg;
        // rfind with start position 0 only looks for a match at index 0, so this returns 0 exactly
        // when msg begins with the prefix and npos otherwise.
        EXPECT_EQ(msg.rfind("bad.world: ", 0), 0u) << msg;
    }
    // A missing file is reported as its path, a fixed phrase and the system's error text in
    // parentheses, and here the whole message must match.
    const std::string missing = message_of([] { load_world("/nonexistent/maze.world"); });
    EXPECT_EQ(missing, "/nonexistent/maze.world: cannot read the file (No such file or directory)");
}

TEST(RobotModel, ProjectModelHasTheLaserDriveAndCameraTheStationNeeds) {
    const std::string path = simtest::robot_model_path();
    const RobotModel m = parse_robot_model(read_text_file(path), path);
    ASSERT_TRUE(m.drive.has_value());
    EXPECT_EQ(m.drive->cmd_topic, "/cmd_vel");
    EXPECT_EQ(m.drive->odom_topic, "/odom");
    EXPECT_TRUE(m.drive->world_source);
    ASSERT_EQ(m.lasers.size(), 1u);
    const LaserSpec& l = m.lasers[0];
    EXPECT_EQ(l.topic, "/scan");
    ASSERT_EQ(l.samples, 360);
    // Both end angles are rays, so 360 samples leave 359 gaps; an increment of pi/360 thus means
    // the fan spans 359/360 of 180 degrees.
    const double inc = (l.max_angle - l.min_angle) / (l.samples - 1);
    EXPECT_NEAR(inc, M_PI / 360, 1e-7);  // 180 degrees in 360 rays
    const struct {
        int index;
        double degrees;
    } beams[] = {{20, -80}, {90, -45}, {180, 0}, {270, 45}, {340, 80}};
    // With min_angle at -90 degrees (index 180 lands on 0), index 20 gives -90 + 20 * 0.5 = -80
    // and index 340 gives -90 + 170 = 80.
    for (const auto& b : beams) {
        EXPECT_NEAR((l.min_angle + inc * b.index) * 180 / M_PI, b.degrees, 1e-4) << b.index;
    }
    ASSERT_EQ(m.cameras.size(), 1u);
    EXPECT_EQ(m.cameras[0].topic, "/camera_urdf/image_raw");
    // Fits a 0.18 m cell between 12 mm walls with room to turn.
    EXPECT_GT(m.radius, 0.03);
    // A 0.18 m cell less one 0.012 m wall leaves 0.168 m, half of which is 0.084 m; the robot's
    // radius must stay 0.02 m below that.
    EXPECT_LT(m.radius, 0.084 - 0.02);
    // The laser and the camera sit at wall height (walls stand from 0.005 to 0.055 m).
    EXPECT_GT(l.pose.p.z, 0.005);
    EXPECT_LT(l.pose.p.z, 0.055);
    // The streamed front() is only evaluated when the expectation fails, which is when warnings
    // holds at least one entry.
    EXPECT_TRUE(m.warnings.empty()) << m.warnings.front();
}

TEST(RobotModel, RefusesFaultyModelsNamingFileAndFault) {
    // Three links joined to base by two continuous joints, lj and rj, give the drive cases real
    // joint names to point at, so each case fails only on the element it changes.
    const std::string links =
        "<link name='base'/><link name='l'/><link name='r'/>"
        "<joint name='lj' type='continuous'><parent link='base'/><child link='l'/></joint>"
        "<joint name='rj' type='continuous'><parent link='base'/><child link='r'/></joint>";
    // drive wraps its argument in a diff drive plugin block, and laser wraps its argument in the
    // <ray> of a sensor on link base.
    auto drive = [&](const std::string& inner) {
        return "<robot name='x'>" + links +
               "<gazebo><plugin name='d' filename='libgazebo_ros_diff_drive.so'>" + inner +
               "</plugin></gazebo></robot>";
    };
    auto laser = [&](const std::string& ray) {
        return "<robot name='x'>" + links +
               "<gazebo reference='base'><sensor type='ray' name='s'><ray>" + ray +
               "</ray></sensor></gazebo></robot>";
    };
    // A valid horizontal scan of 10 samples from -1 to 1, so the cases that add it fail only on
    // their <range>.
    const std::string scan =
        "<scan><horizontal><samples>10</samples><min_angle>-1</min_angle>"
        "<max_angle>1</max_angle></horizontal></scan>";
    struct Case {
        std::string text;
        const char* expected;
    } cases[] = {
        {"<robot name='x'><link name='a'>", "bot.urdf: not well-formed XML"},
        {"<sdf version='1.6'><model name='m'/></sdf>", "the root element is <sdf>"},
        {"<robot><link name='a'/></robot>", "<robot>: has no name attribute"},
        {"<robot name='x'/>", "holds no <link>"},
        {"<robot name='x'><link name='a'/><link name='b'/></robot>", "the links form 2 trees"},
        {"<robot name='x'><link name='a'/><joint name='j' type='fixed'><parent link='a'/>"
         "<child link='zz'/></joint></robot>",
         "child link \"zz\" is not a link of the model"},
        {drive("<left_joint>lj</left_joint><right_joint>nope</right_joint>"),
         "<right_joint>: \"nope\" is no joint of the model"},
        {drive("<left_joint>lj</left_joint>"), "names no right_joint"},
        {drive("<left_joint>lj</left_joint><right_joint>rj</right_joint>"
               "<wheel_separation>-1</wheel_separation>"),
         "<wheel_separation>: must be a number above 0"},
        {laser("<scan><horizontal><samples>0</samples></horizontal></scan><range><max>1</max></"
               "range>"),
         "<samples>: must be a whole number from 1 to 100000"},
        {laser(scan + "<range><min>2</min><max>1</max></range>"), "needs 0 <= min < max"},
        {laser(scan), "has no <range> element"},
        {"<robot name='x'><link name='a'><visual><geometry><box size='1 1'/></geometry></visual>"
         "</link></robot>",
         "<box>: expected 3 number(s), found \"1 1\""},
        {"<robot name='x'><link name='a'/><gazebo reference='b'/></robot>",
         "reference \"b\" is no link or joint"},
    };
    for (const Case& c : cases) {
        const std::string msg = message_of([&] { parse_robot_model(c.text, "bot.urdf"); });
        EXPECT_NE(msg.find(c.expected), std::string::npos) << c.text << "\n  gave: " << msg;
        EXPECT_EQ(msg.rfind("bot.urdf: ", 0), 0u) << msg;
    }
}

// Expected rules: "~/x" becomes /<node>/x, a remap matches the name as written before the
// namespace is applied, an absolute remap target is kept as is, and relative names get the
// namespace, or a leading slash when there is none.
TEST(RosNames, ResolveAsThePluginsDo) {
    RosParams plain;
    RosParams spaced;
    spaced.ns = "/robot1";
    spaced.remaps = {{"~/out", "scan"}, {"cmd_vel", "/teleop/cmd"}};
    EXPECT_EQ(resolve_topic(plain, "laser", "~/out"), "/laser/out");
    EXPECT_EQ(resolve_topic(spaced, "laser", "~/out"), "/robot1/scan");
    EXPECT_EQ(resolve_topic(spaced, "d", "cmd_vel"), "/teleop/cmd");
    EXPECT_EQ(resolve_topic(spaced, "d", "odom"), "/robot1/odom");
    EXPECT_EQ(resolve_topic(plain, "cam", "camera_world/image_raw"), "/camera_world/image_raw");
}
