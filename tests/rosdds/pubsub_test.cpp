// Publish and subscribe on loopback, within one process.

#include <rosdds/rosdds.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

class PubSub : public ::testing::Test {
protected:
    static void SetUpTestSuite() { rosdds::init(11); }
};

TEST_F(PubSub, StringArrives) {
    auto node = std::make_shared<rosdds::Node>("pubsub_string");
    std::vector<std::string> got;
    auto sub = node->create_subscription<std_msgs::msg::String>(
        "/chatter", 10, [&](const std_msgs::msg::String& m) { got.push_back(m.data); });
    auto pub = node->create_publisher<std_msgs::msg::String>("/chatter", 10);
    ASSERT_TRUE(pub->wait_for_subscriptions(1, 10s));
    std_msgs::msg::String m;
    m.data = "hello";
    pub->publish(m);
    rosdds::spin_some(node);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0], "hello");
}

}  // namespace
