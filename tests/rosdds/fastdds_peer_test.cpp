// Every topic of the station against a peer on Fast DDS as a ROS 2 Humble node, in one table:
// into our layer and out of it, with the loopback file, the loopback-only configuration, a
// user's URI without an answer delay, and both sides' defaults on the machine's own network
// interface; every message checked field by field, the first one included.

#include <rosdds/image.h>
#include <rosdds/rosdds.h>

#include <gtest/gtest.h>
#include "fastdds_peer/peer_content.h"
#include "test_support.h"

#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "dds_domain.h"

namespace {

using namespace std::chrono_literals;
namespace pc = peer_content;

const int kDomain = testsupport::test_domain();
constexpr int kMessages = 4;

enum class Config { Default, LocalhostOnly, UserUri, OwnInterface };

// The loopback file's settings but its answer delay to new participants, as a user's own URI.
const char kUserUri[] =
    "<CycloneDDS><Domain Id=\"any\"><General><Interfaces>"
    "<NetworkInterface address=\"127.0.0.1\" multicast=\"true\"/></Interfaces>"
    "<AllowMulticast>spdp</AllowMulticast></General>"
    "<Discovery><ParticipantIndex>auto</ParticipantIndex>"
    "<MaxAutoParticipantIndex>119</MaxAutoParticipantIndex>"
    "<Peers><Peer address=\"127.0.0.1\"/></Peers></Discovery></Domain></CycloneDDS>";

// The environment of both sides for a configuration. On loopback, Fast DDS is given 127.0.0.1
// locators and initial peers, as loopback here has no multicast; ours is the loopback file of
// the tests, the configuration that ROS_LOCALHOST_ONLY=1 gives, or a URI of the user's. On the
// machine's own network interface both keep their defaults.
void use(Config config) {
    const std::string source = test_support::arena_env("ARENA_SOURCE_DIR");
    ::setenv("FASTRTPS_DEFAULT_PROFILES_FILE",
             (source + "/tests/rosdds/fastdds_peer/fastdds-loopback-peers.xml").c_str(), 1);
    ::unsetenv("ROS_LOCALHOST_ONLY");
    ::unsetenv("CYCLONEDDS_URI");
    switch (config) {
        case Config::Default:
            ::setenv("CYCLONEDDS_URI",
                     ("file://" + source + "/platform/cyclonedds-loopback.xml").c_str(), 1);
            break;
        case Config::LocalhostOnly:
            ::setenv("ROS_LOCALHOST_ONLY", "1", 1);
            break;
        case Config::UserUri:
            ::setenv("CYCLONEDDS_URI", kUserUri, 1);
            break;
        case Config::OwnInterface:
            ::unsetenv("FASTRTPS_DEFAULT_PROFILES_FILE");
            break;
    }
}

std::string expect(bool ok, const std::string& what) { return ok ? "" : what; }

// A subscription of a row, with its count of matched writers.
struct Subscribed {
    std::shared_ptr<void> subscription;
    std::function<std::size_t()> publishers;
};

template <class M>
Subscribed subscribed(std::shared_ptr<rosdds::Subscription<M>> sub) {
    return {sub, [sub] { return sub->get_publisher_count(); }};
}

Subscribed odometry(rosdds::Node& node, std::vector<std::string>& got) {
    return subscribed(node.create_subscription<nav_msgs::msg::Odometry>(
        "/odom", 10, [&got](const nav_msgs::msg::Odometry& m) {
            const int k = static_cast<int>(m.pose.pose.position.x);
            bool covariance = true;
            for (int i = 0; i < 36; ++i)
                covariance = covariance && m.pose.covariance[i] == pc::odom_pose_covariance(k, i) &&
                             m.twist.covariance[i] == pc::odom_twist_covariance(k, i);
            got.push_back(std::to_string(k) +
                          expect(m.header.frame_id == pc::odom_frame() &&
                                     m.child_frame_id == pc::odom_child_frame() &&
                                     m.pose.pose.position.x == pc::odom_x(k) &&
                                     m.pose.pose.orientation.w == 1.0 &&
                                     m.twist.twist.angular.z == pc::odom_yaw_rate(k) && covariance,
                                 " differs"));
        }));
}

Subscribed scan(rosdds::Node& node, std::vector<std::string>& got) {
    return subscribed(node.create_subscription<sensor_msgs::msg::LaserScan>(
        "/scan", 10, [&got](const sensor_msgs::msg::LaserScan& m) {
            int k = -1;
            for (int c = 0; c < 251 && k < 0 && m.ranges.size() == pc::kScanRanges; ++c)
                if (m.ranges[0] == pc::scan_range(c, 0) && m.ranges[1] == pc::scan_range(c, 1) &&
                    m.intensities.size() > 1 && m.intensities[1] == pc::scan_intensity(c, 1))
                    k = c;
            bool all = k >= 0 && m.intensities.size() == pc::kScanRanges;
            for (int i = 0; all && i < pc::kScanRanges; ++i)
                all = m.ranges[i] == pc::scan_range(k, i) &&
                      m.intensities[i] == pc::scan_intensity(k, i);
            got.push_back(std::to_string(k) + expect(all && m.header.frame_id == pc::scan_frame() &&
                                                         m.range_max == pc::scan_range_max(),
                                                     " differs"));
        }));
}

Subscribed velocity(rosdds::Node& node, std::vector<std::string>& got) {
    return subscribed(node.create_subscription<geometry_msgs::msg::Twist>(
        "/cmd_vel", 10, [&got](const geometry_msgs::msg::Twist& m) {
            const int k = static_cast<int>(m.linear.x);
            got.push_back(std::to_string(k) + expect(m.linear.x == pc::twist_speed(k) &&
                                                         m.linear.y == pc::twist_sideways() &&
                                                         m.linear.z == 0.0 && m.angular.x == 0.0 &&
                                                         m.angular.y == 0.0 &&
                                                         m.angular.z == pc::twist_turn(k),
                                                     " differs"));
        }));
}

std::function<Subscribed(rosdds::Node&, std::vector<std::string>&)> frames(const char* topic) {
    return [topic](rosdds::Node& node, std::vector<std::string>& got) {
        return subscribed(node.create_subscription<rosdds::ImageFrame>(
            topic, 10, [&got](const rosdds::ImageFrame& f) {
                const int k = pc::frame_number(f.data, f.size);
                got.push_back(std::to_string(k) + expect(f.width == 1000 && f.height == 1000 &&
                                                             f.step == 3000 &&
                                                             f.encoding == pc::image_encoding() &&
                                                             pc::frame_matches(k, f.data, f.size),
                                                         " differs"));
            }));
    };
}

std::vector<std::string> every_message() {
    std::vector<std::string> all;
    for (int k = 0; k < kMessages; ++k) all.push_back(std::to_string(k));
    return all;
}

class FastddsPeer : public ::testing::TestWithParam<Config> {
protected:
    void SetUp() override {
        use(GetParam());
        rosdds::init(kDomain);
    }
    void TearDown() override { rosdds::shutdown(); }
};

std::function<void(int)> control(rosdds::Node& node) {
    auto pub = node.create_publisher<std_msgs::msg::String>("/mycontrol", 10);
    EXPECT_TRUE(pub->wait_for_subscriptions(1, 60s));
    return [pub](int k) {
        std_msgs::msg::String m;
        m.data = pc::control_text(k);
        pub->publish(m);
    };
}

std::function<void(int)> commands(rosdds::Node& node) {
    auto pub = node.create_publisher<geometry_msgs::msg::Twist>("/cmd_vel", 10);
    EXPECT_TRUE(pub->wait_for_subscriptions(1, 60s));
    return [pub](int k) {
        geometry_msgs::msg::Twist m;
        m.linear.x = pc::twist_speed(k);
        m.linear.y = pc::twist_sideways();
        m.angular.z = pc::twist_turn(k);
        pub->publish(m);
    };
}

std::function<std::function<void(int)>(rosdds::Node&)> images(const char* topic) {
    return [topic](rosdds::Node& node) -> std::function<void(int)> {
        auto pub = node.create_publisher<sensor_msgs::msg::Image>(topic, 10);
        EXPECT_TRUE(pub->wait_for_subscriptions(1, 60s));
        return [pub](int k) {
            sensor_msgs::msg::Image m;
            m.header.stamp = rosdds::Node::now();
            m.header.frame_id = "camera";
            m.width = m.height = 1000;
            m.encoding = pc::image_encoding();
            m.step = 3000;
            m.data.resize(3000000);
            for (std::size_t i = 0; i < m.data.size(); ++i) m.data[i] = pc::pixel_byte(k, i);
            pub->publish(m);
        };
    };
}

// A row of the table: messages into our layer (`subscribe`) or out of it (`advertise`).
struct Row {
    const char* topic;
    const char* type;
    // Makes the subscription on `node`; each message's number and mismatch (or "") goes to
    // `got`.
    std::function<Subscribed(rosdds::Node&, std::vector<std::string>& got)> subscribe;
    // Makes the publisher once the peer listens; gives what publishes message k.
    std::function<std::function<void(int)>(rosdds::Node&)> advertise;
};

// The writer sends once both sides have matched (a writer that sends before our side knows it
// loses those messages with any ROS 2 reader: they are taken for history), and half a second
// after that, as a node that is up already would: its first heartbeat is then long gone when
// the first message, a large one for images, comes.
void into_us(const Row& row) {
    auto node = std::make_shared<rosdds::Node>("fastdds_listener");
    std::vector<std::string> got;
    const Subscribed sub = row.subscribe(*node, got);
    test_support::TestProcess peer(
        "fastdds_peer",
        {"pub", row.topic, row.type, "--count", QString::number(kMessages), "--rate", "10",
         "--after-match-ms", "500", "--go-on-input"},
        kDomain);
    ASSERT_TRUE(peer.started());
    ASSERT_TRUE(peer.wait_for_output("matched\n", 60s)) << peer.out() << peer.err();
    ASSERT_TRUE(test_support::wait_for([&] { return sub.publishers() >= 1; }, 60s))
        << "the Fast DDS writer matched us, but we never matched it";
    peer.input("go\n");
    test_support::wait_for(
        [&] {
            rosdds::spin_some(node);
            return got.size() >= kMessages || !peer.running();
        },
        60s);
    ASSERT_TRUE(peer.finish(30000)) << peer.out();
    rosdds::spin_some(node);
    EXPECT_EQ(got, every_message()) << "writer: " << peer.out() << peer.err();
    EXPECT_EQ(peer.exit_code(), 0) << peer.out() << peer.err();
}

void out_of_us(const Row& row) {
    test_support::TestProcess peer(
        "fastdds_peer", {"echo", row.topic, row.type, "--count", QString::number(kMessages)},
        kDomain);
    ASSERT_TRUE(peer.started());
    auto node = std::make_shared<rosdds::Node>("fastdds_talker");
    const auto publish = row.advertise(*node);
    for (int k = 0; k < kMessages; ++k) {
        publish(k);
        std::this_thread::sleep_for(100ms);
    }
    ASSERT_TRUE(peer.finish(60000)) << peer.out();
    const std::string out = peer.out();
    for (int k = 0; k < kMessages; ++k)
        EXPECT_NE(out.find("got " + std::to_string(k) + " ok"), std::string::npos)
            << "message " << k << " is missing or differs:\n"
            << out << peer.err();
    EXPECT_EQ(out.find(" bad "), std::string::npos) << out;
    EXPECT_EQ(peer.exit_code(), 0) << out << peer.err();
}

TEST_P(FastddsPeer, EveryTopicOfTheStationArrivesWholeFirstMessageIncluded) {
    const std::vector<Row> rows = {
        {"/odom", "nav_msgs/msg/Odometry", odometry, nullptr},
        {"/scan", "sensor_msgs/msg/LaserScan", scan, nullptr},
        {"/camera_world/image_raw", "sensor_msgs/msg/Image", frames("/camera_world/image_raw"),
         nullptr},
        {"/camera_urdf/image_raw", "sensor_msgs/msg/Image", frames("/camera_urdf/image_raw"),
         nullptr},
        {"/cmd_vel", "geometry_msgs/msg/Twist", velocity, nullptr},
        {"/mycontrol", "std_msgs/msg/String", nullptr, control},
        {"/cmd_vel", "geometry_msgs/msg/Twist", nullptr, commands},
        {"/camera_world/image_raw", "sensor_msgs/msg/Image", nullptr,
         images("/camera_world/image_raw")},
        {"/camera_urdf/image_raw", "sensor_msgs/msg/Image", nullptr,
         images("/camera_urdf/image_raw")},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.topic) + (row.subscribe ? " from Fast DDS" : " to Fast DDS"));
        if (row.subscribe)
            into_us(row);
        else
            out_of_us(row);
    }
}

std::string config_name(const ::testing::TestParamInfo<Config>& info) {
    const char* const names[] = {"Default", "LocalhostOnly", "UserUri", "OwnInterface"};
    return names[static_cast<int>(info.param)];
}

INSTANTIATE_TEST_SUITE_P(Configurations, FastddsPeer,
                         ::testing::Values(Config::Default, Config::LocalhostOnly, Config::UserUri,
                                           Config::OwnInterface),
                         config_name);

}  // namespace
