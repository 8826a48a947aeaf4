// The rosdds_topic program against this process's nodes and against itself, on loopback.

#include <rosdds/rosdds.h>

#include <gtest/gtest.h>
#include "test_support.h"

#include "raw_sertype.h"

#include <dds/dds.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdlib>
#include <cstring>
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

// A DDS endpoint as discovery reports it (what ROS 2 tools show for a topic).
struct Endpoint {
    dds_guid_t guid, participant;
    std::string topic, type;
    dds_durability_kind_t durability = DDS_DURABILITY_VOLATILE;
};

// The endpoints of one built-in topic (DCPSPublication, DCPSSubscription) on this domain.
std::vector<Endpoint> discovered(dds_entity_t participant, dds_entity_t builtin_topic) {
    std::vector<Endpoint> found;
    dds_entity_t reader = dds_create_reader(participant, builtin_topic, nullptr, nullptr);
    void* samples[64] = {};
    dds_sample_info_t infos[64];
    dds_return_t n = dds_read(reader, samples, infos, 64, 64);
    for (dds_return_t i = 0; i < n; ++i) {
        if (!infos[i].valid_data) continue;
        const auto* e = static_cast<const dds_builtintopic_endpoint_t*>(samples[i]);
        Endpoint got{e->key, e->participant_key, e->topic_name, e->type_name};
        dds_qget_durability(e->qos, &got.durability);
        found.push_back(got);
    }
    if (n > 0) dds_return_loan(reader, samples, n);
    dds_delete(reader);
    return found;
}

// A GID as the tool prints it: 24 numbers, the GUID and zeros, at the given indentation.
std::string gid_yaml(const dds_guid_t& guid, const std::string& pad) {
    std::string text;
    for (int i = 0; i < 24; ++i) text += pad + "- " + std::to_string(i < 16 ? guid.v[i] : 0) + "\n";
    return text;
}

// Our node in the ROS 2 graph, read back with the tool: its participant's entry names the node
// with the GIDs of its reader and its writer, which are the endpoints' DDS GUIDs; the entry
// reaches a reader that comes later (transient local) and follows the endpoints as they go.
TEST_F(TopicTool, EchoOfTheGraphShowsTheNodeWithItsEndpoints) {
    const std::string tag = std::to_string(getpid());  // other checkouts may share the domain
    const std::string name = "graph_probe_" + tag;
    auto node = std::make_shared<rosdds::Node>(name);
    auto pub = node->create_publisher<std_msgs::msg::String>("/graph_out_" + tag, 10);
    auto sub = node->create_subscription<std_msgs::msg::String>(
        "/graph_in_" + tag, 10, [](const std_msgs::msg::String&) {});

    dds_entity_t raw = dds_create_participant(kDomain, nullptr, nullptr);
    ASSERT_GT(raw, 0);
    Endpoint writer{}, reader{}, graph{};
    ASSERT_TRUE(test_support::wait_for([&] {
        for (const Endpoint& e : discovered(raw, DDS_BUILTIN_TOPIC_DCPSPUBLICATION))
            if (e.topic == "rt/graph_out_" + tag) writer = e;
        for (const Endpoint& e : discovered(raw, DDS_BUILTIN_TOPIC_DCPSSUBSCRIPTION))
            if (e.topic == "rt/graph_in_" + tag) reader = e;
        if (!writer.topic.empty())
            for (const Endpoint& e : discovered(raw, DDS_BUILTIN_TOPIC_DCPSPUBLICATION))
                if (e.topic == "ros_discovery_info" &&
                    std::memcmp(&e.participant, &writer.participant, sizeof e.participant) == 0)
                    graph = e;
        return !reader.topic.empty() && !graph.topic.empty();
    })) << "the node's endpoints were not discovered";
    dds_delete(raw);
    EXPECT_EQ(graph.type, "rmw_dds_common::msg::dds_::ParticipantEntitiesInfo_");
    EXPECT_EQ(graph.durability, DDS_DURABILITY_TRANSIENT_LOCAL);

    Tool echo({"echo", "ros_discovery_info", "rmw_dds_common/msg/ParticipantEntitiesInfo"});
    ASSERT_TRUE(echo.started());
    const std::string head = "gid:\n  data:\n" + gid_yaml(writer.participant, "  ") +
                             "node_entities_info_seq:\n- node_namespace: /\n  node_name: " + name +
                             "\n";
    const std::string writers = "  writer_gid_seq:\n  - data:\n" + gid_yaml(writer.guid, "    ");
    EXPECT_TRUE(echo.wait_for_output(head + "  reader_gid_seq:\n  - data:\n" +
                                     gid_yaml(reader.guid, "    ") + writers + "---\n"))
        << echo.out() << echo.err();
    sub.reset();
    EXPECT_TRUE(echo.wait_for_output(head + "  reader_gid_seq: []\n" + writers + "---\n"))
        << echo.out();
    echo.interrupt();
    ASSERT_TRUE(echo.finish());
}

// A Twist in XCDR2 (doubles aligned to 4) cut short by four bytes, from a raw writer, then the
// whole one: the tool says the drop on standard error and prints the whole one.
TEST_F(TopicTool, EchoDropsACutSampleAndPrintsTheNextWholeOne) {
    Tool echo({"echo", "--once", "/cut_twist", "geometry_msgs/msg/Twist"});
    ASSERT_TRUE(echo.started());
    dds_entity_t raw = dds_create_participant(kDomain, nullptr, nullptr);
    ASSERT_GT(raw, 0);
    const ddsi_sertype* type = nullptr;
    dds_entity_t topic = rosdds::detail::create_raw_topic(
        raw, "rt/cut_twist", "geometry_msgs::msg::dds_::Twist_", &type);
    ASSERT_GT(topic, 0);
    dds_qos_t* qos = dds_create_qos();
    dds_qset_reliability(qos, DDS_RELIABILITY_RELIABLE, DDS_SECS(10));
    dds_qset_history(qos, DDS_HISTORY_KEEP_ALL, DDS_LENGTH_UNLIMITED);
    dds_entity_t writer = dds_create_writer(raw, topic, qos, nullptr);
    dds_delete_qos(qos);
    ASSERT_TRUE(test_support::wait_for([&] {
        dds_publication_matched_status_t st{};
        dds_get_publication_matched_status(writer, &st);
        return st.current_count >= 1;
    }));
    std::vector<std::uint8_t> twist = {0x00, 0x07, 0x00, 0x00};
    for (double v : {0.25, 0.0, 0.0, 0.0, 0.0, -0.5}) {
        std::uint8_t b[8];
        std::memcpy(b, &v, 8);
        twist.insert(twist.end(), b, b + 8);
    }
    for (std::size_t size : {twist.size() - 4, twist.size()})
        EXPECT_EQ(dds_writecdr(writer, rosdds::detail::raw_sample(type, twist.data(), size)),
                  DDS_RETCODE_OK);
    ASSERT_TRUE(echo.finish()) << echo.err();
    dds_delete(raw);
    EXPECT_EQ(echo.exit_code(), 0) << echo.err();
    EXPECT_EQ(echo.out(),
              "linear:\n  x: 0.25\n  y: 0.0\n  z: 0.0\n"
              "angular:\n  x: 0.0\n  y: 0.0\n  z: -0.5\n---\n");
    EXPECT_NE(echo.err().find("rosdds_topic: dropped 1 message on /cut_twist (the last: not a "
                              "whole geometry_msgs/msg/Twist: the sample ends inside field "
                              "angular.z"),
              std::string::npos)
        << echo.err();
}

// Writers whose samples carry an encapsulation that Cyclone itself rejects: the reliable
// writer never has them acknowledged and resends them about ten times a second, and each time
// Cyclone in the receiving process logs the packet as malformed. Those lines go through the
// limit of one a second for each kind, with a count of those held back, so that the tool's
// standard error stays short while they resend; a good writer's samples still arrive.
TEST_F(TopicTool, WritersThatCycloneRejectsLeaveStandardErrorShort) {
    std::vector<std::array<std::uint8_t, 2>> rejected = {{0x00, 0x04}, {0x00, 0x05}, {0x00, 0x15}};
    for (std::uint8_t id = 0x0c; id <= 0x12; ++id) rejected.push_back({0x00, id});
    for (std::uint8_t id = 0x0b; id <= 0x0f; ++id) {
        rejected.push_back({0x01, id});
        rejected.push_back({0xff, id});
    }
    Tool echo({"echo", "/rejected", "std_msgs/msg/String"});
    ASSERT_TRUE(echo.started());
    dds_entity_t raw = dds_create_participant(kDomain, nullptr, nullptr);
    ASSERT_GT(raw, 0);
    const ddsi_sertype* type = nullptr;
    dds_entity_t topic =
        rosdds::detail::create_raw_topic(raw, "rt/rejected", "std_msgs::msg::dds_::String_", &type);
    ASSERT_GT(topic, 0);
    dds_qos_t* qos = dds_create_qos();
    dds_qset_reliability(qos, DDS_RELIABILITY_RELIABLE, DDS_SECS(10));
    dds_qset_history(qos, DDS_HISTORY_KEEP_LAST, 10);
    std::vector<dds_entity_t> writers;
    for (std::size_t i = 0; i < rejected.size(); ++i)
        writers.push_back(dds_create_writer(raw, topic, qos, nullptr));
    dds_delete_qos(qos);
    ASSERT_TRUE(test_support::wait_for([&] {
        for (dds_entity_t w : writers) {
            dds_publication_matched_status_t st{};
            dds_get_publication_matched_status(w, &st);
            if (st.current_count < 1) return false;
        }
        return true;
    }));
    const auto start = std::chrono::steady_clock::now();
    for (std::size_t i = 0; i < rejected.size(); ++i) {
        std::vector<std::uint8_t> text = {rejected[i][0], rejected[i][1], 0x00, 0x00, 0x04, 0x00,
                                          0x00,           0x00,           'b',  'a',  'd',  0x00};
        EXPECT_EQ(
            dds_writecdr(writers[i], rosdds::detail::raw_sample(type, text.data(), text.size())),
            DDS_RETCODE_OK);
    }

    auto node = std::make_shared<rosdds::Node>("good_writer");
    auto good = node->create_publisher<std_msgs::msg::String>("/rejected", 10);
    ASSERT_TRUE(good->wait_for_subscriptions(1, 20s));
    // Good samples, each waited for, until Cyclone has held back lines for a few seconds.
    auto count = [](const std::string& text, const std::string& what) {
        std::size_t n = 0;
        for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
        return n;
    };
    for (int k = 0; k < 600 && count(echo.err(), "like it held back") < 3; ++k) {
        std_msgs::msg::String m;
        m.data = "good " + std::to_string(k);
        good->publish(m);
        ASSERT_TRUE(echo.wait_for_output("data: good " + std::to_string(k) + "\n"))
            << echo.out() << echo.err();
        std::this_thread::sleep_for(100ms);
    }
    echo.interrupt();
    ASSERT_TRUE(echo.finish());
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    dds_delete(raw);
    const std::string err = echo.err();
    EXPECT_GE(count(err, "like it held back"), 3u) << err;
    // One place in Cyclone writes them: one line a second (two allow for a second place).
    const std::size_t malformed = count(err, "malformed packet received");
    EXPECT_GE(malformed, 1u) << err;
    EXPECT_LE(malformed, 2 * (seconds + 1)) << seconds << " s:\n" << err;
    EXPECT_EQ(count(err, "\n"), malformed) << "each on a line of its own:\n" << err;
}

TEST_F(TopicTool, MistakesEndWithAMessageAndStatusTwo) {
    // Nine levels of aliases, each repeating the one before nine times: 9^9 values.
    QString laughs = "{data: x, l0: &l0 [lol, lol, lol, lol, lol, lol, lol, lol, lol]";
    for (int level = 1; level < 9; ++level) {
        const QString before = QString("*l%1").arg(level - 1);
        laughs += QString(", l%1: &l%1 [%2").arg(level).arg(before);
        for (int i = 1; i < 9; ++i) laughs += ", " + before;
        laughs += "]";
    }
    laughs += "}";
    const std::pair<QStringList, const char*> cases[] = {
        {{}, "a command is missing"},
        {{"list"}, "unknown command \"list\""},
        {{"echo", "/x"}, "TOPIC and TYPE are needed"},
        {{"echo", "/x", "std_msgs/msg/Strin"}, "unknown message type \"std_msgs/msg/Strin\""},
        {{"pub", "/x", "std_msgs/msg/String", "data:", "a"}, "too many arguments"},
        {{"pub", "/x", "std_msgs/msg/String", "{dat: a}"}, "no field dat"},
        {{"pub", "/x", "std_msgs/msg/String", laughs},
         "with their aliases (*name) written out they would be more than 1048576 characters"},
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
