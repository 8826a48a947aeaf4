// Whole programs that see peers come and go: nodes of this process, each with a writer, join,
// send and leave one after another while the program's subscription runs, and then the
// program ends as it does in use. Under the sanitizers (CI builds this test and its programs
// with the asan preset) LeakSanitizer checks each program at its end: nothing may be kept for
// a writer that is gone. The robot camera viewer shows its window on Qt's offscreen platform.

#include "test_support.h"

#include <rosdds/image.h>
#include <rosdds/rosdds.h>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>

#include "dds_domain.h"

namespace {

using namespace std::chrono_literals;

constexpr int kPeers = 12;

// What the sanitizers write when they find a fault, a leak among them.
void expect_no_sanitizer_report(const std::string& err) {
    EXPECT_EQ(err.find("Sanitizer"), std::string::npos) << err;
    EXPECT_EQ(err.find("runtime error:"), std::string::npos) << err;
}

// Peer k: a node of its own with a writer on `topic`, which waits for the program's
// subscription, sends `send(k)` and waits until it is acknowledged; then it leaves.
template <class M>
void peers_come_and_go(const char* topic, const std::function<M(int)>& message,
                       const std::function<void(int)>& arrived) {
    for (int k = 0; k < kPeers; ++k) {
        SCOPED_TRACE("peer " + std::to_string(k));
        auto node = std::make_shared<rosdds::Node>("peer_" + std::to_string(k));
        auto pub = node->create_publisher<M>(topic, 10);
        ASSERT_TRUE(pub->wait_for_subscriptions(1, 30s));
        pub->publish(message(k));
        ASSERT_TRUE(pub->wait_for_all_acked(30s));
        arrived(k);
    }
}

class Peers : public ::testing::Test {
protected:
    static void SetUpTestSuite() { rosdds::init(testsupport::test_domain()); }
    static void TearDownTestSuite() { rosdds::shutdown(); }
};

TEST_F(Peers, TopicEchoEndsCleanAfterWritersComeAndGo) {
    test_support::TestProcess echo("rosdds_topic", {"echo", "/peers", "std_msgs/msg/String"},
                                   testsupport::test_domain());
    ASSERT_TRUE(echo.started());
    peers_come_and_go<std_msgs::msg::String>(
        "/peers",
        [](int k) {
            std_msgs::msg::String m;
            m.data = "peer " + std::to_string(k);
            return m;
        },
        [&](int k) {
            EXPECT_TRUE(echo.wait_for_output("data: peer " + std::to_string(k) + "\n"))
                << echo.out() << echo.err();
        });
    echo.interrupt();
    ASSERT_TRUE(echo.finish(60000));
    EXPECT_EQ(echo.exit_code(), 0) << echo.err();
    expect_no_sanitizer_report(echo.err());
}

// The viewer ends, as it does for a frame that it cannot show, after the peers have left.
TEST_F(Peers, RobotCameraViewerEndsCleanAfterCamerasComeAndGo) {
    test_support::TestProcess viewer("robotcam_node", {}, testsupport::test_domain());
    ASSERT_TRUE(viewer.started());
    const std::function<sensor_msgs::msg::Image(int)> frame = [](int k) {
        return rosdds::bgr8_to_image(cv::Mat(48, 64, CV_8UC3, cv::Scalar(k, 2 * k, 3 * k)));
    };
    peers_come_and_go<sensor_msgs::msg::Image>("/camera_urdf/image_raw", frame, [](int) {});
    ASSERT_TRUE(viewer.running()) << viewer.err();
    {
        auto node = std::make_shared<rosdds::Node>("last_camera");
        auto pub = node->create_publisher<sensor_msgs::msg::Image>("/camera_urdf/image_raw", 10);
        ASSERT_TRUE(pub->wait_for_subscriptions(1, 30s));
        sensor_msgs::msg::Image bad = frame(0);
        bad.encoding = "16UC1";
        pub->publish(bad);
        ASSERT_TRUE(viewer.finish(60000)) << viewer.err();
    }
    EXPECT_EQ(viewer.exit_code(), 1) << viewer.err();
    EXPECT_NE(viewer.err().find("cannot convert an image of encoding \"16UC1\""), std::string::npos)
        << viewer.err();
    expect_no_sanitizer_report(viewer.err());
}

}  // namespace
