// Wire compatibility: the serialized bytes of one sample of every message type, compared with
// bytes written out by hand from the CDR rules (little-endian, XCDR1 alignment: 8-byte values
// on multiples of 8 counted from the start of the body). The other way round, the same bytes
// written by a raw DDS writer, with the options field that ROS 2 writes (00 00) and the sensor
// QoS made reliable, arrive in a subscription as the same message.

#include "test_support.h"

#include <rosdds/rosdds.h>

#include <builtin_interfaces.h>
#include <geometry_msgs.h>
#include <nav_msgs.h>
#include <rmw_dds_common.h>
#include <sensor_msgs.h>
#include <std_msgs.h>

#include <dds/dds.h>
#include <dds/ddsi/ddsi_serdata.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <thread>
#include <vector>
#include "dds_domain.h"

namespace {

using namespace std::chrono_literals;
using Bytes = std::vector<std::uint8_t>;
// Every participant in this file uses this one domain: the raw participants built by Raw and the
// rosdds nodes started by the fixture, so that the two sides discover each other.
const int kDomain = testsupport::test_domain();

// Little helpers to write bytes by hand; padding is always written out explicitly.
Bytes operator+(Bytes a, const Bytes& b) {
    // The left operand is taken by value and grown, so a chain such as u32(1) + pad(1) lays out
    // its pieces on the wire in the order they are written.
    a.insert(a.end(), b.begin(), b.end());
    return a;
}
Bytes u32(std::uint32_t v) {
    // Least significant byte first, as little-endian CDR wants: u32(13) gives 0d 00 00 00.
    return {std::uint8_t(v), std::uint8_t(v >> 8), std::uint8_t(v >> 16), std::uint8_t(v >> 24)};
}
Bytes f32(float f) {
    std::uint32_t v;
    // The float's bit pattern is copied unchanged and then written as a little-endian u32, so 1.0f
    // gives 00 00 80 3f.
    std::memcpy(&v, &f, 4);
    return u32(v);
}
Bytes f64(double d) {
    std::uint64_t v;
    std::memcpy(&v, &d, 8);
    // The low word goes first, then the high word, which gives the 8 bytes of the double in
    // little-endian order; no alignment is added here, so callers write the padding themselves
    // with pad().
    return u32(std::uint32_t(v)) + u32(std::uint32_t(v >> 32));
}
Bytes text(const char* s) {  // CDR string: length with the NUL, the characters, the NUL
    // text("map") gives 04 00 00 00 'm' 'a' 'p' 00, which is 8 bytes; the length counts the NUL.
    Bytes b = u32(std::uint32_t(std::strlen(s) + 1));
    for (const char* p = s; *p; ++p) b.push_back(std::uint8_t(*p));
    b.push_back(0);
    return b;
}
// Zero bytes that stand for alignment padding; a single zero byte also serves as a string's NUL.
Bytes pad(std::size_t n) { return Bytes(n, 0); }
// n little-endian doubles in a row with no padding between them; a 36-value covariance is 288
// bytes.
Bytes f64s(std::size_t n, double d) {
    Bytes b;
    for (std::size_t i = 0; i < n; ++i) b = b + f64(d);
    return b;
}

// A plain Cyclone participant on the test domain, owned by this object and deleted when it goes
// out of scope.
struct Raw {
    dds_entity_t participant;
    Raw() : participant(dds_create_participant(kDomain, nullptr, nullptr)) {}
    ~Raw() { dds_delete(participant); }
};

// The caller owns the returned QoS and must free it with dds_delete_qos. Allowing only XCDR1 is
// what makes the encapsulation 00 01 (plain CDR, little-endian) that expect_wire demands.
dds_qos_t* raw_qos(int depth) {
    dds_qos_t* q = dds_create_qos();
    dds_qset_reliability(q, DDS_RELIABILITY_RELIABLE, DDS_SECS(1));
    dds_qset_durability(q, DDS_DURABILITY_VOLATILE);
    dds_qset_history(q, DDS_HISTORY_KEEP_LAST, depth);
    dds_data_representation_id_t rep = DDS_DATA_REPRESENTATION_XCDR1;
    dds_qset_data_representation(q, 1, &rep);
    return q;
}

// Checks a serialized form against a hand-written body. Cyclone pads the body to a multiple
// of 4 and gives the pad count in the options; ROS 2 writes options 00 00. Both are valid.
void expect_wire(const Bytes& got, const Bytes& body) {
    // The first 4 bytes are the encapsulation header, two bytes of kind and two bytes of options;
    // the body follows them.
    ASSERT_GE(got.size(), 4u) << "nothing was received";
    EXPECT_EQ(got[0], 0x00);
    EXPECT_EQ(got[1], 0x01) << "encapsulation must be plain CDR, little-endian";
    EXPECT_EQ(got[2], 0x00);
    ASSERT_GE(got.size() - 4, body.size()) << "body shorter than expected";
    // For example, the String body is 17 bytes; Cyclone pads it to 20, so got is 24 bytes long,
    // padding is 3, and the options byte may be 3 or 0.
    std::size_t padding = got.size() - 4 - body.size();
    ASSERT_LT(padding, 4u) << "body longer than expected";
    // Only the last options byte is checked against the pad count; got[2] must be zero.
    EXPECT_TRUE(got[3] == 0 || got[3] == padding) << "options byte " << int(got[3]);
    for (std::size_t i = 0; i < body.size(); ++i)
        EXPECT_EQ(int(got[4 + i]), int(body[i])) << "byte " << i << " of the body";
    // The trailing pad bytes must all be zero.
    for (std::size_t i = 4 + body.size(); i < got.size(); ++i) EXPECT_EQ(got[i], 0);
}

// Both directions for one message type on its own topic:
// 1. `msg` published by rosdds reaches a raw reader as `body`;
// 2. `body` with the options that ROS 2 writes (00 00), written by a raw writer of the sensor
//    QoS made reliable (keep last 5), reaches a rosdds subscription; returns that message.
template <class M>
M check_wire(const M& msg, const dds_topic_descriptor_t& desc, const char* ros_type_name,
             const std::string& topic, const Bytes& body) {
    // The descriptor's type name must be the ROS 2 DDS name (package::msg::dds_::Name_), otherwise
    // DDS readers and writers that use that name would not match it.
    EXPECT_STREQ(desc.m_typename, ros_type_name);
    Raw raw;
    // The raw topic carries the "rt" prefix that ROS 2 puts in front of its topic names, so it is
    // the same DDS topic the rosdds node uses for `topic`.
    dds_entity_t t =
        dds_create_topic(raw.participant, &desc, ("rt" + topic).c_str(), nullptr, nullptr);
    // The reader and the writer share one reliable keep-last-5 QoS and are created before it is
    // deleted.
    dds_qos_t* q = raw_qos(5);
    dds_entity_t reader = dds_create_reader(raw.participant, t, q, nullptr);
    dds_entity_t writer = dds_create_writer(raw.participant, t, q, nullptr);
    dds_delete_qos(q);
    EXPECT_GT(reader, 0);
    EXPECT_GT(writer, 0);

    auto node = std::make_shared<rosdds::Node>("wire_check");
    std::vector<M> got;
    // The subscription is created before the publisher, so the counts waited on below include it.
    auto sub = node->create_subscription<M>(topic, 10, [&](const M& m) { got.push_back(m); });
    auto pub = node->create_publisher<M>(topic, 10);
    // Two subscriptions: the raw reader and this node's own subscription.
    EXPECT_TRUE(pub->wait_for_subscriptions(2, 20s)) << "raw reader never matched " << topic;
    // The raw writer must likewise match two readers, the rosdds subscription and the raw reader,
    // before anything is written, so that the volatile samples are not lost.
    EXPECT_TRUE(test_support::wait_for([&] {
        dds_publication_matched_status_t st{};
        dds_get_publication_matched_status(writer, &st);
        return st.current_count >= 2;
    })) << "rosdds subscription never matched the raw writer on "
        << topic;

    pub->publish(msg);
    ddsi_serdata* sd = nullptr;
    EXPECT_TRUE(test_support::wait_for([&] {
        dds_sample_info_t info;
        // dds_takecdr hands over the serialized sample with a reference held in sd.
        return dds_takecdr(reader, &sd, 1, &info, DDS_ANY_STATE) == 1;
    }));
    // If nothing arrived, the failure is already recorded and a default message is returned, so
    // the caller's checks report mismatches instead of crashing.
    if (sd == nullptr) return M{};
    // The serialized size includes the 4-byte encapsulation header, which expect_wire expects at
    // the front.
    Bytes wire(ddsi_serdata_size(sd));
    ddsi_serdata_to_ser(sd, 0, wire.size(), wire.data());
    expect_wire(wire, body);
    // The node also receives its own publication; it is waited for and thrown away, so that `got`
    // afterwards holds only the sample from the raw writer.
    EXPECT_TRUE(test_support::wait_for([&] {
        rosdds::spin_some(node);
        return !got.empty();
    }));
    got.clear();

    // Options 00 00, as ROS 2 writes them, even when the body length is not a multiple of 4.
    Bytes full = Bytes{0x00, 0x01, 0x00, 0x00} + body;
    ddsrt_iovec_t iov;
    iov.iov_base = full.data();
    iov.iov_len = static_cast<ddsrt_iov_len_t>(full.size());
    // The new sample takes its type from the received one, so it must be built before sd's
    // reference is dropped on the next line.
    ddsi_serdata* mine = ddsi_serdata_from_ser_iov(sd->type, SDK_DATA, 1, &iov, full.size());
    ddsi_serdata_unref(sd);
    EXPECT_NE(mine, nullptr) << "hand-written bytes were not accepted as a sample";
    if (mine == nullptr) return M{};
    EXPECT_EQ(dds_writecdr(writer, mine), DDS_RETCODE_OK);
    EXPECT_TRUE(test_support::wait_for([&] {
        rosdds::spin_some(node);
        return !got.empty();
    })) << "hand-written sample never arrived on "
        << topic;
    // Returns the first message delivered, or a default one if none came.
    return got.empty() ? M{} : got.front();
}

class Wire : public ::testing::Test {
protected:
    // rosdds is initialised once for the whole suite, on the same domain as the raw participants.
    static void SetUpTestSuite() { rosdds::init(kDomain); }
};

builtin_interfaces::msg::Time sample_stamp() {
    builtin_interfaces::msg::Time t;
    // A negative seconds value checks that the sign survives: -2 goes on the wire as fe ff ff ff,
    // and 500000000 (0x1dcd6500) as 00 65 cd 1d.
    t.sec = -2;
    t.nanosec = 500000000;
    return t;
}
// Two 4-byte fields, so the stamp takes 8 bytes with no padding and leaves the offset at 8.
const Bytes kStampBytes = Bytes{0xfe, 0xff, 0xff, 0xff} + Bytes{0x00, 0x65, 0xcd, 0x1d};

void expect_stamp(const builtin_interfaces::msg::Time& t) {
    EXPECT_EQ(t.sec, -2);
    EXPECT_EQ(t.nanosec, 500000000u);
}

TEST_F(Wire, String) {
    std_msgs::msg::String m;
    m.data = "0,0.085,0.12";
    // Twelve characters plus the NUL give the length 13.
    Bytes body = u32(13) + Bytes{'0', ',', '0', '.', '0', '8', '5', ',', '0', '.', '1', '2', 0};
    auto back = check_wire(m, std_msgs_msg_dds__String__desc, "std_msgs::msg::dds_::String_",
                           "/w_string", body);
    EXPECT_EQ(back.data, m.data);
}

TEST_F(Wire, EmptyStringIsLengthOneWithItsNul) {
    std_msgs::msg::String m;
    auto back = check_wire(m, std_msgs_msg_dds__String__desc, "std_msgs::msg::dds_::String_",
                           "/w_empty", u32(1) + pad(1));
    EXPECT_EQ(back.data, "");
}

TEST_F(Wire, Time) {
    auto back = check_wire(sample_stamp(), builtin_interfaces_msg_dds__Time__desc,
                           "builtin_interfaces::msg::dds_::Time_", "/w_time", kStampBytes);
    expect_stamp(back);
}

TEST_F(Wire, Header) {
    std_msgs::msg::Header m;
    m.stamp = sample_stamp();
    m.frame_id = "map";
    auto back = check_wire(m, std_msgs_msg_dds__Header__desc, "std_msgs::msg::dds_::Header_",
                           "/w_header", kStampBytes + text("map"));
    expect_stamp(back.stamp);
    EXPECT_EQ(back.frame_id, "map");
}

TEST_F(Wire, Twist) {
    geometry_msgs::msg::Twist m;
    m.linear.x = 0.1;
    // -0.0 goes on the wire with its sign bit set (top byte 80), and signbit below checks that it
    // comes back negative.
    m.linear.y = -0.0;
    m.linear.z = 3.0;
    m.angular.z = -1.5;
    // Fields that are not set stay 0.0 and are still written out.
    Bytes body = f64(0.1) + f64(-0.0) + f64(3.0) + f64(0.0) + f64(0.0) + f64(-1.5);
    auto back = check_wire(m, geometry_msgs_msg_dds__Twist__desc,
                           "geometry_msgs::msg::dds_::Twist_", "/w_twist", body);
    EXPECT_EQ(back.linear.x, 0.1);
    EXPECT_TRUE(std::signbit(back.linear.y));
    EXPECT_EQ(back.linear.z, 3.0);
    EXPECT_EQ(back.angular.z, -1.5);
}

// child_frame_id ends on offset 34: the first double then starts at 40 (XCDR1 aligns it to 8;
// plain CDR version 2 would start it at 36).
TEST_F(Wire, OdometryAlignsDoublesToEight) {
    nav_msgs::msg::Odometry m;
    m.header.stamp = sample_stamp();
    m.header.frame_id = "odom";
    m.child_frame_id = "base_link";
    m.pose.pose.position.x = -1.35;
    m.pose.pose.position.y = 2.5;
    m.pose.pose.orientation.z = 0.5;
    m.pose.pose.orientation.w = 0.75;
    m.pose.covariance.fill(0.25);
    m.twist.twist.linear.x = 0.2;
    m.twist.twist.angular.z = -0.4;
    m.twist.covariance[35] = 9.0;
    // Offsets: stamp 0..8, "odom" (4 + 5 bytes) 8..17, pad to 20, "base_link" (4 + 10 bytes)
    // 20..34, then 6 pad bytes so that the first double starts on 40.
    Bytes body = kStampBytes + text("odom")    // 0..17
                 + pad(3) + text("base_link")  // 17..20 pad, 20..34
                 + pad(6)                      // 34..40
                 + f64(-1.35) + f64(2.5) + f64(0.0) + f64(0.0) + f64(0.0) + f64(0.5) + f64(0.75) +
                 f64s(36, 0.25) + f64(0.2) + f64(0.0) + f64(0.0) + f64(0.0) + f64(0.0) + f64(-0.4) +
                 f64s(35, 0.0) + f64(9.0);
    // 40 bytes before the doubles plus 85 doubles (pose 7 + 36, twist 6 + 36) times 8 bytes gives
    // 720.
    ASSERT_EQ(body.size(), 720u);
    auto back = check_wire(m, nav_msgs_msg_dds__Odometry__desc, "nav_msgs::msg::dds_::Odometry_",
                           "/w_odom", body);
    expect_stamp(back.header.stamp);
    EXPECT_EQ(back.header.frame_id, "odom");
    EXPECT_EQ(back.child_frame_id, "base_link");
    EXPECT_EQ(back.pose.pose.position.x, -1.35);
    EXPECT_EQ(back.pose.pose.position.y, 2.5);
    EXPECT_EQ(back.pose.pose.orientation.z, 0.5);
    EXPECT_EQ(back.pose.pose.orientation.w, 0.75);
    EXPECT_EQ(back.pose.covariance[17], 0.25);
    EXPECT_EQ(back.twist.twist.linear.x, 0.2);
    EXPECT_EQ(back.twist.twist.angular.z, -0.4);
    EXPECT_EQ(back.twist.covariance[35], 9.0);
    EXPECT_EQ(back.twist.covariance[0], 0.0);
}

TEST_F(Wire, LaserScan) {
    sensor_msgs::msg::LaserScan m;
    m.header.stamp = sample_stamp();
    m.header.frame_id = "laser";
    m.angle_min = -1.5f;
    m.angle_max = 1.5f;
    m.angle_increment = 0.25f;
    m.time_increment = 0.0f;
    m.scan_time = 0.1f;
    m.range_min = 0.05f;
    m.range_max = 3.5f;
    const float inf = std::numeric_limits<float>::infinity();
    m.ranges = {0.15f, inf, 2.0f};
    m.intensities = {1.0f, 0.5f};
    // "laser" is 4 + 6 bytes, 8..18; the float fields and the float sequences need only 4-byte
    // alignment, so no padding follows 48, and the 76-byte body ends on a multiple of 4.
    Bytes body = kStampBytes + text("laser")  // 0..18
                 + pad(2)                     // 18..20
                 + f32(-1.5f) + f32(1.5f) + f32(0.25f) + f32(0.0f) + f32(0.1f) + f32(0.05f) +
                 f32(3.5f)                                              // 20..48
                 + u32(3) + Bytes{0x9a, 0x99, 0x19, 0x3e}               // 0.15f
                 + Bytes{0x00, 0x00, 0x80, 0x7f} + f32(2.0f)            // inf, 2.0
                 + u32(2) + Bytes{0x00, 0x00, 0x80, 0x3f} + f32(0.5f);  // 64..76
    auto back = check_wire(m, sensor_msgs_msg_dds__LaserScan__desc,
                           "sensor_msgs::msg::dds_::LaserScan_", "/w_scan", body);
    expect_stamp(back.header.stamp);
    EXPECT_EQ(back.header.frame_id, "laser");
    EXPECT_EQ(back.angle_min, -1.5f);
    EXPECT_EQ(back.range_max, 3.5f);
    EXPECT_EQ(back.ranges, m.ranges);
    EXPECT_EQ(back.intensities, m.intensities);
}

TEST_F(Wire, Image) {
    sensor_msgs::msg::Image m;
    m.header.stamp = sample_stamp();
    m.header.frame_id = "cam";
    m.height = 1;
    m.width = 2;
    m.encoding = "bgr8";
    m.is_bigendian = 0;
    m.step = 6;
    m.data = {1, 2, 3, 250, 251, 252};
    // "cam" takes 8..16, height and width 16..24, "bgr8" 24..33; after the is_bigendian byte, 2
    // pad bytes put step on 36; the data length sits at 40..44 and the six bytes at 44..50.
    Bytes body = kStampBytes + text("cam")         // 0..16
                 + u32(1) + u32(2) + text("bgr8")  // 16..33
                 + Bytes{0x00}                     // is_bigendian at 33
                 + pad(2) + u32(6)                 // step at 36
                 + u32(6) + Bytes{1, 2, 3, 250, 251, 252};
    auto back = check_wire(m, sensor_msgs_msg_dds__Image__desc, "sensor_msgs::msg::dds_::Image_",
                           "/w_image", body);
    expect_stamp(back.header.stamp);
    EXPECT_EQ(back.header.frame_id, "cam");
    EXPECT_EQ(back.height, 1u);
    EXPECT_EQ(back.width, 2u);
    EXPECT_EQ(back.encoding, "bgr8");
    EXPECT_EQ(back.step, 6u);
    EXPECT_EQ(back.data, m.data);
}

rmw_dds_common::msg::Gid sample_gid(std::uint8_t first) {
    rmw_dds_common::msg::Gid g;
    // Sixteen bytes counting up from `first`, so that each GID in the message can be told apart.
    for (std::uint8_t i = 0; i < 16; ++i) g.data[i] = std::uint8_t(first + i);
    return g;
}
Bytes gid_bytes(std::uint8_t first) {
    Bytes b;
    for (std::uint8_t i = 0; i < 16; ++i) b.push_back(std::uint8_t(first + i));
    // The sixteen set bytes followed by eight zero bytes make the 24 bytes that one GID takes on
    // the wire.
    return b + pad(8);
}

// The graph entry that ROS 2 tools read: a GID is 24 plain bytes, the node names are bounded
// strings (same wire form as strings), each node's GIDs are sequences of those.
TEST_F(Wire, ParticipantEntitiesInfo) {
    rmw_dds_common::msg::ParticipantEntitiesInfo m;
    m.gid = sample_gid(0x01);
    rmw_dds_common::msg::NodeEntitiesInfo station;
    station.node_namespace = "/";
    station.node_name = "Mynode";
    station.reader_gid_seq = {sample_gid(0x20), sample_gid(0x40)};
    station.writer_gid_seq = {sample_gid(0x60)};
    rmw_dds_common::msg::NodeEntitiesInfo idle;
    idle.node_namespace = "/cams";
    idle.node_name = "overheadcam";
    m.node_entities_info_seq = {station, idle};
    // Strings are padded so that the u32 that follows starts on a multiple of 4: "/" is 6 bytes
    // (28..34, pad to 36), "Mynode" 11 bytes (36..47, pad to 48), "/cams" 10 bytes (pad to 140).
    Bytes body = gid_bytes(0x01)                                 // 0..24
                 + u32(2)                                        // two nodes
                 + text("/") + pad(2) + text("Mynode") + pad(1)  // 28..36, 36..48
                 + u32(2) + gid_bytes(0x20) + gid_bytes(0x40)    // 48..100
                 + u32(1) + gid_bytes(0x60)                      // 100..128
                 + text("/cams") + pad(2) + text("overheadcam")  // 128..140, 140..156
                 + u32(0) + u32(0);                              // 156..164
    // 24 bytes of GID plus the 4-byte node count plus the two nodes, worked out in the offsets
    // above.
    ASSERT_EQ(body.size(), 164u);
    auto back = check_wire(m, rmw_dds_common_msg_dds__ParticipantEntitiesInfo__desc,
                           "rmw_dds_common::msg::dds_::ParticipantEntitiesInfo_", "/w_graph", body);
    EXPECT_EQ(back.gid.data, m.gid.data);
    ASSERT_EQ(back.node_entities_info_seq.size(), 2u);
    const auto& node = back.node_entities_info_seq[0];
    EXPECT_EQ(node.node_namespace, "/");
    EXPECT_EQ(node.node_name, "Mynode");
    ASSERT_EQ(node.reader_gid_seq.size(), 2u);
    EXPECT_EQ(node.reader_gid_seq[1].data, station.reader_gid_seq[1].data);
    ASSERT_EQ(node.writer_gid_seq.size(), 1u);
    EXPECT_EQ(node.writer_gid_seq[0].data, station.writer_gid_seq[0].data);
    EXPECT_EQ(back.node_entities_info_seq[1].node_name, "overheadcam");
    EXPECT_TRUE(back.node_entities_info_seq[1].reader_gid_seq.empty());
}

// A node name longer than the field's bound of 256 cannot go out.
TEST_F(Wire, GraphNamesLongerThanTheirBoundAreRefused) {
    auto node = std::make_shared<rosdds::Node>("wire_check");
    auto pub = node->create_publisher<rmw_dds_common::msg::ParticipantEntitiesInfo>("/w_long", 1);
    rmw_dds_common::msg::ParticipantEntitiesInfo m;
    m.node_entities_info_seq.resize(1);
    // Exactly 256 characters is within the bound and must publish; one character more is refused
    // with a rosdds::Error that names the field and its bound.
    m.node_entities_info_seq[0].node_name = std::string(256, 'n');
    EXPECT_NO_THROW(pub->publish(m));
    m.node_entities_info_seq[0].node_name += 'n';
    try {
        pub->publish(m);
        ADD_FAILURE() << "a 257-character node name was published";
    } catch (const rosdds::Error& e) {
        EXPECT_NE(std::string(e.what()).find("node_name is longer than 256"), std::string::npos)
            << e.what();
    }
}

// A string with a NUL in it would be cut short on the wire: it is refused, naming the field.
TEST_F(Wire, StringsHoldingANulAreRefusedWithTheirFieldsName) {
    // The length is given explicitly so that the embedded NUL and the 'b' after it are kept; built
    // from the literal alone, the string would stop at "a".
    const std::string with_nul("a\0b", 3);
    auto node = std::make_shared<rosdds::Node>("wire_check");
    auto odom = node->create_publisher<nav_msgs::msg::Odometry>("/w_nul_odom", 1);
    auto text = node->create_publisher<std_msgs::msg::String>("/w_nul_text", 1);
    auto image = node->create_publisher<sensor_msgs::msg::Image>("/w_nul_image", 1);
    const struct {
        const char* field;
        std::function<void()> publish;
    } cases[] = {
        {"header.frame_id",
         [&] {
             nav_msgs::msg::Odometry m;
             m.header.frame_id = with_nul;
             odom->publish(m);
         }},
        {"child_frame_id",
         [&] {
             nav_msgs::msg::Odometry m;
             m.child_frame_id = with_nul;
             odom->publish(m);
         }},
        {"data",
         [&] {
             std_msgs::msg::String m;
             m.data = with_nul;
             text->publish(m);
         }},
        {"encoding",
         [&] {
             sensor_msgs::msg::Image m;
             m.encoding = with_nul;
             image->publish(m);
         }},
    };
    // Each case publishes a default message with only the named field holding the NUL, and expects
    // the exact error text naming that field.
    for (const auto& c : cases) {
        try {
            c.publish();
            ADD_FAILURE() << "a NUL in " << c.field << " was published";
        } catch (const rosdds::Error& e) {
            EXPECT_EQ(std::string(e.what()), std::string("field ") + c.field +
                                                 " holds a NUL character, which a ROS 2 "
                                                 "string cannot carry");
        }
    }
}

}  // namespace
