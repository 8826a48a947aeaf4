// Samples whose bytes do not hold a whole message, sent by a raw writer (a DDS type whose
// samples are the bytes it is given): every message type and both kinds of image
// subscription, each sample cut at every length from its header to its last byte, in XCDR1 and
// XCDR2, and with each 4-byte word in turn made a huge length, or another encapsulation. A cut
// sample is dropped and counted, never read past (the sanitizers run this test), and the whole
// sample sent after it arrives as it was.

#include "raw_sertype.h"
#include "test_support.h"

#include <rosdds/image.h>
#include <rosdds/rosdds.h>

#include <geometry_msgs.h>
#include <nav_msgs.h>
#include <rmw_dds_common.h>
#include <sensor_msgs.h>
#include <std_msgs.h>

#include <dds/dds.h>
#include <dds/ddsi/ddsi_serdata.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <iostream>
#include <iterator>
#include <regex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>
#include "dds_domain.h"

namespace {

using namespace std::chrono_literals;
using Bytes = std::vector<std::uint8_t>;
const int kDomain = testsupport::test_domain();

// Field by field, from the field lists.
template <class T>
bool same(const T& a, const T& b);
#define SAME_FIELD(name, type, init) &&same(a.name, b.name)
#define DECLARE_SAME(PKG, NAME) bool same(const PKG::msg::NAME& a, const PKG::msg::NAME& b);
ROSDDS_MESSAGES(DECLARE_SAME)
template <class T>
bool same(const T& a, const T& b) {
    if constexpr (std::is_arithmetic_v<T> || std::is_same_v<T, std::string>) {
        return a == b;
    } else {
        if (a.size() != b.size()) return false;
        for (std::size_t i = 0; i < a.size(); ++i)
            if (!same(a[i], b[i])) return false;
        return true;
    }
}
#define DEFINE_SAME(PKG, NAME)                                    \
    bool same(const PKG::msg::NAME& a, const PKG::msg::NAME& b) { \
        return true ROSDDS_FIELDS_##PKG##_##NAME(SAME_FIELD);     \
    }
ROSDDS_MESSAGES(DEFINE_SAME)

bool same_frame(const rosdds::ImageFrame& f, const sensor_msgs::msg::Image& m) {
    const rosdds::ImageFrame& a = f;
    const sensor_msgs::msg::Image& b = m;
    return (true ROSDDS_FIELDS_sensor_msgs_ImageLayout(SAME_FIELD)) && f.size == m.data.size() &&
           std::memcmp(f.data, m.data.data(), f.size) == 0;
}

dds_qos_t* qos(dds_data_representation_id_t representation) {
    dds_qos_t* q = dds_create_qos();
    dds_qset_reliability(q, DDS_RELIABILITY_RELIABLE, DDS_SECS(10));
    dds_qset_durability(q, DDS_DURABILITY_VOLATILE);
    dds_qset_history(q, DDS_HISTORY_KEEP_ALL, DDS_LENGTH_UNLIMITED);
    dds_qset_data_representation(q, 1, &representation);
    return q;
}

struct Entity {
    dds_entity_t e;
    ~Entity() {
        if (e > 0) dds_delete(e);
    }
};

bool matched(dds_entity_t writer, std::uint32_t count = 1) {
    return test_support::wait_for([&] {
        dds_publication_matched_status_t st{};
        dds_get_publication_matched_status(writer, &st);
        return st.current_count >= count;
    });
}

// The bytes of `msg` as Cyclone writes them in `representation`: published by rosdds, taken
// as a C sample, written again by a writer of that representation, taken serialized.
template <class M>
Bytes serialized(dds_entity_t participant, const M& msg, const dds_topic_descriptor_t& desc,
                 dds_data_representation_id_t representation, const std::string& name) {
    const std::string first = "/probe_" + name, second = "rt/probe2_" + name;
    auto node = std::make_shared<rosdds::Node>("probe");
    auto pub = node->create_publisher<M>(first, 1);
    dds_qos_t* q1 = qos(DDS_DATA_REPRESENTATION_XCDR1);
    dds_qos_t* q = qos(representation);
    Entity t1{dds_create_topic(participant, &desc, ("rt" + first).c_str(), nullptr, nullptr)};
    Entity r1{dds_create_reader(participant, t1.e, q1, nullptr)};
    Entity t2{dds_create_topic(participant, &desc, second.c_str(), nullptr, nullptr)};
    Entity w2{dds_create_writer(participant, t2.e, q, nullptr)};
    Entity t3{rosdds::detail::create_raw_topic(participant, second.c_str(), desc.m_typename)};
    Entity r3{dds_create_reader(participant, t3.e, q, nullptr)};
    dds_delete_qos(q1);
    dds_delete_qos(q);
    EXPECT_TRUE(pub->wait_for_subscriptions(1, 20s));
    EXPECT_TRUE(matched(w2.e));
    pub->publish(msg);
    void* samples[1] = {nullptr};
    dds_sample_info_t info;
    EXPECT_TRUE(test_support::wait_for([&] { return dds_take(r1.e, samples, &info, 1, 1) == 1; }));
    EXPECT_EQ(dds_write(w2.e, samples[0]), DDS_RETCODE_OK);
    dds_return_loan(r1.e, samples, 1);
    ddsi_serdata* sd = nullptr;
    EXPECT_TRUE(test_support::wait_for(
        [&] { return dds_takecdr(r3.e, &sd, 1, &info, DDS_ANY_STATE) == 1; }));
    if (sd == nullptr) return {};
    Bytes bytes(ddsi_serdata_size(sd));
    ddsi_serdata_to_ser(sd, 0, bytes.size(), bytes.data());
    ddsi_serdata_unref(sd);
    // Without the padding that Cyclone adds (counted in the options), as ROS 2 sends it.
    bytes.resize(bytes.size() - (bytes[3] & 3));
    bytes[2] = bytes[3] = 0;
    return bytes;
}

// A writer of raw samples on a topic, with the QoS that a ROS 2 peer offers.
class RawWriter {
public:
    RawWriter(dds_entity_t participant, const std::string& topic, const char* type_name) {
        topic_.e = rosdds::detail::create_raw_topic(participant, ("rt" + topic).c_str(), type_name,
                                                    &type_);
        dds_qos_t* q = qos(DDS_DATA_REPRESENTATION_XCDR1);
        writer_.e = dds_create_writer(participant, topic_.e, q, nullptr);
        dds_delete_qos(q);
    }
    bool ok() const { return writer_.e > 0; }
    dds_entity_t writer() const { return writer_.e; }
    void send(const Bytes& bytes) const {
        ddsi_serdata* d = rosdds::detail::raw_sample(type_, bytes.data(), bytes.size());
        EXPECT_EQ(dds_writecdr(writer_.e, d), DDS_RETCODE_OK);
    }

private:
    Entity topic_{0};
    Entity writer_{0};
    const ddsi_sertype* type_ = nullptr;
};

// The samples that one check sends: cut short, made a huge length at one word, or of another
// encapsulation; each followed, a few at a time, by the whole sample.
std::vector<Bytes> cut_samples(const Bytes& whole) {
    std::vector<Bytes> all;
    for (std::size_t n = 4; n < whole.size(); ++n)
        all.emplace_back(whole.begin(), whole.begin() + n);
    return all;
}
// Encapsulations other than plain CDR: parameter lists (02, 03); 04 and 05, for which Cyclone
// rejects the whole packet when it comes over the network (here, in one process, the library
// gets them); XCDR2 delimited and parameter lists (08 to 0b); and one whose first byte is not 0.
constexpr std::uint8_t kOtherIds[] = {0x02, 0x03, 0x04, 0x05, 0x08, 0x09, 0x0a, 0x0b};
constexpr std::size_t kOtherEncapsulations = std::size(kOtherIds) + 1;
std::vector<Bytes> other_samples(const Bytes& whole) {
    std::vector<Bytes> all;
    for (std::size_t at = 4; at + 4 <= whole.size(); at += 4) {
        Bytes b = whole;
        std::memset(b.data() + at, 0xff, 4);
        b[at + (whole[1] & 1 ? 0 : 3)] = 0xf0;
        all.push_back(std::move(b));
    }
    for (std::uint8_t id : kOtherIds) {
        Bytes b = whole;
        b[1] = id;
        all.push_back(std::move(b));
    }
    Bytes b = whole;
    b[0] = 0x01;
    all.push_back(std::move(b));
    return all;
}

struct Outcome {
    std::size_t whole = 0;  // deliveries that are the message sent
    std::size_t other = 0;  // deliveries that are not
};

// Sends `samples`, four at a time and the whole one after each four, to a subscription that
// tells whether a delivery is the whole message; waits for each whole one. Returns what came,
// and the drops in `dropped`.
template <class Sub>
Outcome send_all(rosdds::Node& node, dds_entity_t participant, const std::string& topic,
                 const char* type_name, const Bytes& whole, const std::vector<Bytes>& samples,
                 const std::function<bool(const Sub&)>& is_whole, std::uint64_t& dropped,
                 std::vector<std::string>& reasons) {
    Outcome got;
    auto sub = node.create_subscription<Sub>(
        topic, 10, [&](const Sub& m) { ++(is_whole(m) ? got.whole : got.other); });
    sub->set_on_dropped_callback([&](const std::string& why) { reasons.push_back(why); });
    RawWriter raw(participant, topic, type_name);
    EXPECT_TRUE(raw.ok());
    EXPECT_TRUE(matched(raw.writer()));
    std::size_t sent = 0;
    for (std::size_t i = 0; i < samples.size() || sent == 0;) {
        for (int k = 0; k < 4 && i < samples.size(); ++k, ++i) raw.send(samples[i]);
        raw.send(whole);
        ++sent;
        const bool came = test_support::wait_for([&] {
            rosdds::spin_some(node);
            return got.whole + got.other + sub->get_dropped_count() >= i + sent;
        });
        if (!came) {
            ADD_FAILURE() << "the whole sample after sample " << i << " never came";
            break;
        }
    }
    dropped = sub->get_dropped_count();
    EXPECT_EQ(reasons.size(), dropped);
    return got;
}

class Malformed : public ::testing::Test {
protected:
    static void SetUpTestSuite() { rosdds::init(kDomain); }
    static void TearDownTestSuite() { rosdds::shutdown(); }
};

// One row: a message, its wire type, and a subscription that tells it from others.
struct Row {
    const char* name;
    std::function<void(dds_entity_t participant, dds_data_representation_id_t, bool cut)> check;
};

template <class Sub, class M>
Row row(const char* name, M msg, const dds_topic_descriptor_t& desc,
        std::function<bool(const Sub&, const M&)> matches) {
    return {name, [=, &desc](dds_entity_t participant, dds_data_representation_id_t rep, bool cut) {
                auto node = std::make_shared<rosdds::Node>("malformed");
                const std::string topic = std::string("/malformed_") + name +
                                          (rep == DDS_DATA_REPRESENTATION_XCDR2 ? "_2" : "_1") +
                                          (cut ? "_cut" : "_other");
                const Bytes whole = serialized(participant, msg, desc, rep, topic.substr(1));
                ASSERT_GT(whole.size(), 4u);
                ASSERT_EQ(whole[1], rep == DDS_DATA_REPRESENTATION_XCDR2 ? 0x07 : 0x01);
                const std::vector<Bytes> samples = cut ? cut_samples(whole) : other_samples(whole);
                std::uint64_t dropped = 0;
                std::vector<std::string> reasons;
                const Outcome got = send_all<Sub>(
                    *node, participant, topic, desc.m_typename, whole, samples,
                    [&](const Sub& m) { return matches(m, msg); }, dropped, reasons);
                const std::size_t wholes = (samples.size() + 3) / 4;
                if (cut) {
                    EXPECT_EQ(dropped, samples.size()) << "of " << whole.size() << " bytes";
                    EXPECT_EQ(got.other, 0u);
                    EXPECT_EQ(got.whole, wholes);
                    for (const std::string& why : reasons)
                        EXPECT_EQ(why.find(std::string("not a whole ")), 0u) << why;
                } else {
                    EXPECT_EQ(dropped + got.other + got.whole, samples.size() + wholes);
                    EXPECT_GE(got.whole, wholes);
                    // Each sample of another encapsulation, for that reason.
                    std::size_t encapsulations = 0;
                    for (const std::string& why : reasons)
                        if (why.find(" is not plain CDR") != std::string::npos) ++encapsulations;
                    EXPECT_EQ(encapsulations, kOtherEncapsulations);
                }
            }};
}

std::vector<Row> rows() {
    nav_msgs::msg::Odometry odom;
    odom.header.stamp.sec = 12;
    odom.header.frame_id = "odom";
    odom.child_frame_id = "base_link";  // doubles from 40 in XCDR1, from 36 in XCDR2
    odom.pose.pose.position.x = -1.35;
    odom.pose.pose.orientation.z = 0.5;
    odom.pose.covariance.fill(0.25);
    odom.twist.twist.linear.x = 0.2;
    odom.twist.covariance[35] = 9.0;

    geometry_msgs::msg::Twist twist;
    twist.linear.x = 0.1;
    twist.angular.z = -1.5;

    sensor_msgs::msg::LaserScan scan;
    scan.header.frame_id = "laser";
    scan.angle_min = -1.5f;
    scan.range_max = 3.5f;
    scan.ranges = {0.15f, 1.0f, 2.0f, 0.5f, 0.25f};
    scan.intensities = {1.0f, 0.5f};

    std_msgs::msg::String text;
    text.data = "1,0.2,1.57";

    sensor_msgs::msg::Image image;
    image.header.frame_id = "camera";
    image.height = 2;
    image.width = 3;
    image.encoding = "rgb8";
    image.step = 9;
    for (std::uint8_t i = 0; i < 18; ++i) image.data.push_back(std::uint8_t(10 * i + 1));

    rmw_dds_common::msg::ParticipantEntitiesInfo graph;
    graph.gid.data[0] = 7;
    graph.node_entities_info_seq.resize(2);
    graph.node_entities_info_seq[0].node_namespace = "/";
    graph.node_entities_info_seq[0].node_name = "Mynode";
    graph.node_entities_info_seq[0].reader_gid_seq.resize(2);
    graph.node_entities_info_seq[0].reader_gid_seq[1].data[3] = 9;
    graph.node_entities_info_seq[1].node_name = "camera_world";

    auto same_message = [](auto tag) {
        using M = decltype(tag);
        return std::function<bool(const M&, const M&)>(
            [](const M& a, const M& b) { return same(a, b); });
    };
    return {
        row<nav_msgs::msg::Odometry>("odometry", odom, nav_msgs_msg_dds__Odometry__desc,
                                     same_message(nav_msgs::msg::Odometry{})),
        row<geometry_msgs::msg::Twist>("twist", twist, geometry_msgs_msg_dds__Twist__desc,
                                       same_message(geometry_msgs::msg::Twist{})),
        row<sensor_msgs::msg::LaserScan>("scan", scan, sensor_msgs_msg_dds__LaserScan__desc,
                                         same_message(sensor_msgs::msg::LaserScan{})),
        row<std_msgs::msg::String>("string", text, std_msgs_msg_dds__String__desc,
                                   same_message(std_msgs::msg::String{})),
        row<sensor_msgs::msg::Image>("image", image, sensor_msgs_msg_dds__Image__desc,
                                     same_message(sensor_msgs::msg::Image{})),
        row<rosdds::ImageFrame>(
            "frame", image, sensor_msgs_msg_dds__Image__desc,
            std::function<bool(const rosdds::ImageFrame&, const sensor_msgs::msg::Image&)>(
                &same_frame)),
        row<rmw_dds_common::msg::ParticipantEntitiesInfo>(
            "graph", graph, rmw_dds_common_msg_dds__ParticipantEntitiesInfo__desc,
            same_message(rmw_dds_common::msg::ParticipantEntitiesInfo{})),
    };
}

struct Raw {
    dds_entity_t participant = dds_create_participant(kDomain, nullptr, nullptr);
    ~Raw() { dds_delete(participant); }
};

void check_every_row(bool cut) {
    Raw raw;
    ASSERT_GT(raw.participant, 0);
    for (const Row& r : rows())
        for (auto rep : {DDS_DATA_REPRESENTATION_XCDR1, DDS_DATA_REPRESENTATION_XCDR2}) {
            SCOPED_TRACE(std::string(r.name) +
                         (rep == DDS_DATA_REPRESENTATION_XCDR2 ? " in XCDR2" : " in XCDR1"));
            r.check(raw.participant, rep, cut);
        }
}

TEST_F(Malformed, CutSamplesOfEveryTypeAreDroppedAndTheNextWholeOneArrives) {
    check_every_row(true);
}

TEST_F(Malformed, HugeLengthsAndOtherEncapsulationsAreNeverReadPast) { check_every_row(false); }

// What this process writes to standard error while it lives.
class StderrFile {
public:
    StderrFile() {
        std::fflush(stderr);
        std::cerr.flush();
        saved_ = dup(2);
        file_ = std::tmpfile();
        dup2(fileno(file_), 2);
    }
    ~StderrFile() {
        std::cerr.flush();
        dup2(saved_, 2);
        close(saved_);
        std::fclose(file_);
    }
    std::string text() const {
        std::cerr.flush();
        std::string out;
        char buf[4096];
        std::rewind(file_);
        while (std::size_t n = std::fread(buf, 1, sizeof buf, file_)) out.append(buf, n);
        std::fseek(file_, 0, SEEK_END);
        return out;
    }

private:
    int saved_ = -1;
    std::FILE* file_ = nullptr;
};

// The drops that the report lines on standard error count on `topic`.
std::uint64_t reported_drops(const std::string& err, const std::string& topic) {
    std::uint64_t sum = 0;
    const std::regex line("dropped ([0-9]+) messages? on " + topic + " ");
    for (auto it = std::sregex_iterator(err.begin(), err.end(), line); it != std::sregex_iterator();
         ++it)
        sum += std::stoull((*it)[1]);
    return sum;
}

// A burst of cut samples is said at once and then held back; the count held back is written
// once the burst is over while the spin waits, and at the end of the spin, so that the lines
// count every drop.
TEST_F(Malformed, ABurstOfDropsIsCountedWholeOnStandardError) {
    Raw raw;
    ASSERT_GT(raw.participant, 0);
    auto node = std::make_shared<rosdds::Node>("burst");
    const std::string topic = "/malformed_burst";
    auto sub = node->create_subscription<std_msgs::msg::String>(
        topic, 100000, [](const std_msgs::msg::String& m) {
            if (m.data == "end") throw std::runtime_error("the last message came");
        });
    RawWriter writer(raw.participant, topic, "std_msgs::msg::dds_::String_");
    ASSERT_TRUE(writer.ok());
    ASSERT_TRUE(matched(writer.writer()));
    const Bytes cut = {0x00, 0x01, 0x00, 0x00, 100, 0, 0, 0, 'a', 'b'};
    const Bytes end = {0x00, 0x01, 0x00, 0x00, 4, 0, 0, 0, 'e', 'n', 'd', 0};

    StderrFile err;
    std::string spin_error;
    std::thread spin([&] {
        try {
            rosdds::spin(node);
        } catch (const std::exception& e) {
            spin_error = e.what();
        }
    });
    for (int i = 0; i < 500; ++i) writer.send(cut);
    EXPECT_TRUE(test_support::wait_for([&] { return sub->get_dropped_count() == 500; }));
    // Nothing more comes: the line of the count held back follows all the same.
    EXPECT_TRUE(test_support::wait_for([&] { return reported_drops(err.text(), topic) == 500; }))
        << err.text();

    for (int i = 0; i < 300; ++i) writer.send(cut);
    writer.send(end);  // ends the spin right after the burst
    spin.join();
    EXPECT_EQ(spin_error, "the last message came");
    EXPECT_EQ(sub->get_dropped_count(), 800u);
    const std::string text = err.text();
    EXPECT_EQ(reported_drops(text, topic), 800u) << text;
    EXPECT_NE(text.find("dropped 1 message on " + topic +
                        " (the last: not a whole "
                        "std_msgs/msg/String"),
              std::string::npos)
        << text;
}

}  // namespace
