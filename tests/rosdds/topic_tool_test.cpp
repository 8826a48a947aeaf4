// The rosdds_topic program against this process's nodes and against itself, on loopback.

#include <rosdds/rosdds.h>

#include <gtest/gtest.h>
#include "test_support.h"

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>
#include "dds_domain.h"

namespace {

using namespace std::chrono_literals;
const int kDomain = testsupport::test_domain();

struct Tool : test_support::TestProcess {
    explicit Tool(const QStringList& args) : TestProcess("rosdds_topic", args, kDomain) {}
};

class TopicTool : public ::testing::Test {
protected:
    static void SetUpTestSuite() { rosdds::init(kDomain); }
};

TEST_F(TopicTool, PubReachesEchoAcrossProcesses) {
    Tool echo({"echo", "--once", "/mycontrol", "std_msgs/msg/String"});
    ASSERT_TRUE(echo.started());
    Tool pub({"pub", "--once", "/mycontrol", "std_msgs/String", "data: 2,0.20,2,1.57,6.28"});
    ASSERT_TRUE(pub.finish());
    EXPECT_EQ(pub.exit_code(), 0) << pub.err();
    ASSERT_TRUE(echo.finish()) << echo.out();
    EXPECT_EQ(echo.exit_code(), 0) << echo.err();
    EXPECT_EQ(echo.out(), "data: 2,0.20,2,1.57,6.28\n---\n");
}

TEST_F(TopicTool, PubIsHeardByANode) {
    auto node = std::make_shared<rosdds::Node>("tool_listener");
    std::vector<sensor_msgs::msg::LaserScan> got;
    auto sub = node->create_subscription<sensor_msgs::msg::LaserScan>(
        "/scan", 10, [&](const sensor_msgs::msg::LaserScan& m) { got.push_back(m); });
    Tool pub({"pub", "-t", "3", "-r", "50", "/scan", "sensor_msgs/msg/LaserScan",
              "{header: {frame_id: laser}, range_max: 3.5, ranges: [0.15, .inf, 2.0]}"});
    ASSERT_TRUE(pub.finish());
    EXPECT_EQ(pub.exit_code(), 0) << pub.err();
    test_support::wait_for([&] {
        rosdds::spin_some(node);
        return got.size() >= 3;
    });
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0].header.frame_id, "laser");
    EXPECT_EQ(got[2].range_max, 3.5f);
    ASSERT_EQ(got[2].ranges.size(), 3u);
    EXPECT_EQ(got[2].ranges[0], 0.15f);
}

TEST_F(TopicTool, EchoPrintsANodesMessagesUntilInterrupted) {
    Tool echo({"echo", "/cmd_vel", "geometry_msgs/msg/Twist"});
    ASSERT_TRUE(echo.started());
    auto node = std::make_shared<rosdds::Node>("tool_talker");
    auto pub = node->create_publisher<geometry_msgs::msg::Twist>("/cmd_vel", 10);
    ASSERT_TRUE(pub->wait_for_subscriptions(1, 20s));
    geometry_msgs::msg::Twist t;
    t.linear.x = 0.1;
    t.angular.z = -0.5;
    pub->publish(t);
    ASSERT_TRUE(echo.wait_for_output("---\n")) << echo.out();
    EXPECT_EQ(echo.out(),
              "linear:\n  x: 0.1\n  y: 0.0\n  z: 0.0\n"
              "angular:\n  x: 0.0\n  y: 0.0\n  z: -0.5\n---\n");
    echo.interrupt();
    ASSERT_TRUE(echo.finish());
    EXPECT_EQ(echo.exit_code(), 0);
}

TEST_F(TopicTool, MistakesEndWithAMessageAndStatusTwo) {
    const std::pair<QStringList, const char*> cases[] = {
        {{}, "a command is missing"},
        {{"list"}, "unknown command \"list\""},
        {{"echo", "/x"}, "TOPIC and TYPE are needed"},
        {{"echo", "/x", "std_msgs/msg/Strin"}, "unknown message type \"std_msgs/msg/Strin\""},
        {{"pub", "/x", "std_msgs/msg/String", "data:", "a"}, "too many arguments"},
        {{"pub", "/x", "std_msgs/msg/String", "{dat: a}"}, "no field dat"},
        {{"pub", "-r", "0", "/x", "std_msgs/msg/String"}, "--rate needs"},
        {{"pub", "-t", "x", "/x", "std_msgs/msg/String"}, "-t needs a whole number"},
        {{"echo", "--bogus", "/x", "std_msgs/msg/String"}, "unknown option --bogus"},
        {{"echo", "/bad topic", "std_msgs/msg/String"}, "invalid topic name"},
    };
    for (const auto& [args, why] : cases) {
        Tool tool(args);
        ASSERT_TRUE(tool.finish());
        std::string err = tool.err();
        EXPECT_EQ(tool.exit_code(), 2) << args.join(' ').toStdString();
        EXPECT_NE(err.find(why), std::string::npos) << args.join(' ').toStdString() << ": " << err;
    }
}

}  // namespace
