// Copies between the C++ messages and the C samples that idlc generates for them.
// Writing points the C sample into the C++ message (no copy); reading copies out of a loan.

#include "type_support.h"

#include <rosdds/image.h>

#include <builtin_interfaces.h>
#include <geometry_msgs.h>
#include <nav_msgs.h>
#include <rmw_dds_common.h>
#include <sensor_msgs.h>
#include <std_msgs.h>

#include <dds/ddsi/ddsi_serdata.h>

#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace rosdds {
namespace detail {
namespace {

char* c_string(const std::string& s, const char* field) {
    if (s.find('\0') != std::string::npos)
        throw Error(std::string("field ") + field +
                    " holds a NUL character, which a ROS 2 string cannot carry");
    return const_cast<char*>(s.c_str());
}

std::string cpp_string(const char* s) { return s ? std::string(s) : std::string(); }

template <class Seq, class T>
Seq c_sequence(const std::vector<T>& v, const char* field) {
    if (v.size() > std::numeric_limits<std::uint32_t>::max())
        throw Error(std::string("field ") + field + " has more than 2^32-1 elements");
    Seq seq{};
    seq._maximum = seq._length = static_cast<std::uint32_t>(v.size());
    seq._buffer = const_cast<T*>(v.data());
    seq._release = false;
    return seq;
}

template <class Seq, class T>
void cpp_sequence(const Seq& seq, std::vector<T>& v) {
    if (seq._length == 0 || seq._buffer == nullptr) {
        v.clear();
        return;
    }
    v.assign(seq._buffer, seq._buffer + seq._length);
}

// C++ -> C

void to_c(const builtin_interfaces::msg::Time& m, builtin_interfaces_msg_dds__Time_& c) {
    c.sec = m.sec;
    c.nanosec = m.nanosec;
}

void to_c(const std_msgs::msg::Header& m, std_msgs_msg_dds__Header_& c) {
    to_c(m.stamp, c.stamp);
    c.frame_id = c_string(m.frame_id, "header.frame_id");
}

void to_c(const std_msgs::msg::String& m, std_msgs_msg_dds__String_& c) {
    c.data = c_string(m.data, "data");
}

template <class V, class C>
void to_c_xyz(const V& m, C& c) {
    c.x = m.x;
    c.y = m.y;
    c.z = m.z;
}

void to_c(const geometry_msgs::msg::Vector3& m, geometry_msgs_msg_dds__Vector3_& c) {
    to_c_xyz(m, c);
}
void to_c(const geometry_msgs::msg::Point& m, geometry_msgs_msg_dds__Point_& c) { to_c_xyz(m, c); }

void to_c(const geometry_msgs::msg::Quaternion& m, geometry_msgs_msg_dds__Quaternion_& c) {
    to_c_xyz(m, c);
    c.w = m.w;
}

void to_c(const geometry_msgs::msg::Pose& m, geometry_msgs_msg_dds__Pose_& c) {
    to_c(m.position, c.position);
    to_c(m.orientation, c.orientation);
}

void to_c(const geometry_msgs::msg::PoseWithCovariance& m,
          geometry_msgs_msg_dds__PoseWithCovariance_& c) {
    to_c(m.pose, c.pose);
    std::memcpy(c.covariance, m.covariance.data(), sizeof c.covariance);
}

void to_c(const geometry_msgs::msg::Twist& m, geometry_msgs_msg_dds__Twist_& c) {
    to_c(m.linear, c.linear);
    to_c(m.angular, c.angular);
}

void to_c(const geometry_msgs::msg::TwistWithCovariance& m,
          geometry_msgs_msg_dds__TwistWithCovariance_& c) {
    to_c(m.twist, c.twist);
    std::memcpy(c.covariance, m.covariance.data(), sizeof c.covariance);
}

void to_c(const nav_msgs::msg::Odometry& m, nav_msgs_msg_dds__Odometry_& c) {
    to_c(m.header, c.header);
    c.child_frame_id = c_string(m.child_frame_id, "child_frame_id");
    to_c(m.pose, c.pose);
    to_c(m.twist, c.twist);
}

void to_c(const sensor_msgs::msg::LaserScan& m, sensor_msgs_msg_dds__LaserScan_& c) {
    to_c(m.header, c.header);
    c.angle_min = m.angle_min;
    c.angle_max = m.angle_max;
    c.angle_increment = m.angle_increment;
    c.time_increment = m.time_increment;
    c.scan_time = m.scan_time;
    c.range_min = m.range_min;
    c.range_max = m.range_max;
    c.ranges = c_sequence<dds_sequence_float>(m.ranges, "ranges");
    c.intensities = c_sequence<dds_sequence_float>(m.intensities, "intensities");
}

// Everything of an image but its pixels; M is an Image message or an ImageFrame.
template <class M>
void to_c_image_layout(const M& m, sensor_msgs_msg_dds__Image_& c) {
    to_c(m.header, c.header);
    c.height = m.height;
    c.width = m.width;
    c.encoding = c_string(m.encoding, "encoding");
    c.is_bigendian = m.is_bigendian;
    c.step = m.step;
}

void to_c(const sensor_msgs::msg::Image& m, sensor_msgs_msg_dds__Image_& c) {
    to_c_image_layout(m, c);
    c.data = c_sequence<dds_sequence_uint8>(m.data, "data");
}

template <std::size_t N>
void to_c_bounded(const std::string& s, char (&c)[N], const char* field) {
    c_string(s, field);
    if (s.size() >= N)
        throw Error(std::string("field ") + field + " is longer than " + std::to_string(N - 1) +
                    " characters");
    std::memcpy(c, s.c_str(), s.size() + 1);
}

void to_c(const rmw_dds_common::msg::Gid& m, rmw_dds_common_msg_dds__Gid_& c) {
    std::memcpy(c.data, m.data.data(), sizeof c.data);
}

// The C sample of a graph entry with the arrays that it points into.
struct GraphSample {
    rmw_dds_common_msg_dds__ParticipantEntitiesInfo_ c{};
    std::vector<rmw_dds_common_msg_dds__NodeEntitiesInfo_> nodes;
    std::vector<std::vector<rmw_dds_common_msg_dds__Gid_>> gids;

    dds_sequence_rmw_dds_common_msg_dds__Gid_ gid_sequence(
        const std::vector<rmw_dds_common::msg::Gid>& v, const char* field) {
        std::vector<rmw_dds_common_msg_dds__Gid_>& out = gids.emplace_back(v.size());
        for (std::size_t i = 0; i < v.size(); ++i) to_c(v[i], out[i]);
        return c_sequence<dds_sequence_rmw_dds_common_msg_dds__Gid_>(out, field);
    }

    explicit GraphSample(const rmw_dds_common::msg::ParticipantEntitiesInfo& m) {
        to_c(m.gid, c.gid);
        nodes.resize(m.node_entities_info_seq.size());
        for (std::size_t i = 0; i < nodes.size(); ++i) {
            const rmw_dds_common::msg::NodeEntitiesInfo& node = m.node_entities_info_seq[i];
            to_c_bounded(node.node_namespace, nodes[i].node_namespace, "node_namespace");
            to_c_bounded(node.node_name, nodes[i].node_name, "node_name");
            nodes[i].reader_gid_seq = gid_sequence(node.reader_gid_seq, "reader_gid_seq");
            nodes[i].writer_gid_seq = gid_sequence(node.writer_gid_seq, "writer_gid_seq");
        }
        c.node_entities_info_seq =
            c_sequence<dds_sequence_rmw_dds_common_msg_dds__NodeEntitiesInfo_>(
                nodes, "node_entities_info_seq");
    }
};

// C -> C++

void from_c(const builtin_interfaces_msg_dds__Time_& c, builtin_interfaces::msg::Time& m) {
    m.sec = c.sec;
    m.nanosec = c.nanosec;
}

void from_c(const std_msgs_msg_dds__Header_& c, std_msgs::msg::Header& m) {
    from_c(c.stamp, m.stamp);
    m.frame_id = cpp_string(c.frame_id);
}

void from_c(const std_msgs_msg_dds__String_& c, std_msgs::msg::String& m) {
    m.data = cpp_string(c.data);
}

template <class C, class V>
void from_c_xyz(const C& c, V& m) {
    m.x = c.x;
    m.y = c.y;
    m.z = c.z;
}

void from_c(const geometry_msgs_msg_dds__Vector3_& c, geometry_msgs::msg::Vector3& m) {
    from_c_xyz(c, m);
}
void from_c(const geometry_msgs_msg_dds__Point_& c, geometry_msgs::msg::Point& m) {
    from_c_xyz(c, m);
}

void from_c(const geometry_msgs_msg_dds__Quaternion_& c, geometry_msgs::msg::Quaternion& m) {
    from_c_xyz(c, m);
    m.w = c.w;
}

void from_c(const geometry_msgs_msg_dds__Pose_& c, geometry_msgs::msg::Pose& m) {
    from_c(c.position, m.position);
    from_c(c.orientation, m.orientation);
}

void from_c(const geometry_msgs_msg_dds__PoseWithCovariance_& c,
            geometry_msgs::msg::PoseWithCovariance& m) {
    from_c(c.pose, m.pose);
    std::memcpy(m.covariance.data(), c.covariance, sizeof c.covariance);
}

void from_c(const geometry_msgs_msg_dds__Twist_& c, geometry_msgs::msg::Twist& m) {
    from_c(c.linear, m.linear);
    from_c(c.angular, m.angular);
}

void from_c(const geometry_msgs_msg_dds__TwistWithCovariance_& c,
            geometry_msgs::msg::TwistWithCovariance& m) {
    from_c(c.twist, m.twist);
    std::memcpy(m.covariance.data(), c.covariance, sizeof c.covariance);
}

void from_c(const nav_msgs_msg_dds__Odometry_& c, nav_msgs::msg::Odometry& m) {
    from_c(c.header, m.header);
    m.child_frame_id = cpp_string(c.child_frame_id);
    from_c(c.pose, m.pose);
    from_c(c.twist, m.twist);
}

void from_c(const sensor_msgs_msg_dds__LaserScan_& c, sensor_msgs::msg::LaserScan& m) {
    from_c(c.header, m.header);
    m.angle_min = c.angle_min;
    m.angle_max = c.angle_max;
    m.angle_increment = c.angle_increment;
    m.time_increment = c.time_increment;
    m.scan_time = c.scan_time;
    m.range_min = c.range_min;
    m.range_max = c.range_max;
    cpp_sequence(c.ranges, m.ranges);
    cpp_sequence(c.intensities, m.intensities);
}

// Everything of an image but its pixels; M is an Image message or an ImageFrame.
template <class M>
void from_c_image_layout(const sensor_msgs_msg_dds__Image_& c, M& m) {
    from_c(c.header, m.header);
    m.height = c.height;
    m.width = c.width;
    m.encoding = cpp_string(c.encoding);
    m.is_bigendian = c.is_bigendian;
    m.step = c.step;
}

void from_c(const sensor_msgs_msg_dds__Image_& c, sensor_msgs::msg::Image& m) {
    from_c_image_layout(c, m);
    cpp_sequence(c.data, m.data);
}

void from_c(const rmw_dds_common_msg_dds__Gid_& c, rmw_dds_common::msg::Gid& m) {
    std::memcpy(m.data.data(), c.data, sizeof c.data);
}

void from_c(const rmw_dds_common_msg_dds__NodeEntitiesInfo_& c,
            rmw_dds_common::msg::NodeEntitiesInfo& m);

template <class Seq, class T>
void from_c_sequence(const Seq& seq, std::vector<T>& v) {
    v.assign(seq._buffer == nullptr ? 0 : seq._length, T{});
    for (std::size_t i = 0; i < v.size(); ++i) from_c(seq._buffer[i], v[i]);
}

void from_c(const rmw_dds_common_msg_dds__NodeEntitiesInfo_& c,
            rmw_dds_common::msg::NodeEntitiesInfo& m) {
    m.node_namespace = cpp_string(c.node_namespace);
    m.node_name = cpp_string(c.node_name);
    from_c_sequence(c.reader_gid_seq, m.reader_gid_seq);
    from_c_sequence(c.writer_gid_seq, m.writer_gid_seq);
}

void from_c(const rmw_dds_common_msg_dds__ParticipantEntitiesInfo_& c,
            rmw_dds_common::msg::ParticipantEntitiesInfo& m) {
    from_c(c.gid, m.gid);
    from_c_sequence(c.node_entities_info_seq, m.node_entities_info_seq);
}

dds_return_t write_graph(dds_entity_t writer, const void* msg) {
    GraphSample sample(*static_cast<const rmw_dds_common::msg::ParticipantEntitiesInfo*>(msg));
    return dds_write(writer, &sample.c);
}

template <class M, class C>
dds_return_t write_message(dds_entity_t writer, const void* msg) {
    C sample{};
    to_c(*static_cast<const M*>(msg), sample);
    return dds_write(writer, &sample);
}

template <class M, class C>
dds_return_t take_message(dds_entity_t reader, std::shared_ptr<void>* msg) {
    void* samples[1] = {nullptr};
    dds_sample_info_t info;
    dds_return_t n = dds_take(reader, samples, &info, 1, 1);
    if (n <= 0) return n;
    struct Loan {
        dds_entity_t reader;
        void** samples;
        ~Loan() { dds_return_loan(reader, samples, 1); }
    } loan{reader, samples};
    msg->reset();
    if (info.valid_data) {
        auto m = std::make_shared<M>();
        from_c(*static_cast<const C*>(samples[0]), *m);
        *msg = std::move(m);
    }
    return n;
}

// Image frames: taken serialized, their pixels read where DDS keeps them, the frame holding a
// reference to that data. What does not read as plain CDR is decoded into a sample instead.
struct SerializedImage {
    ddsi_serdata* data;
    ddsrt_iovec_t ref{};
    explicit SerializedImage(ddsi_serdata* d) : data(d) {}
    ~SerializedImage() {
        if (ref.iov_base) ddsi_serdata_to_ser_unref(data, &ref);
        ddsi_serdata_unref(data);
    }
    SerializedImage(const SerializedImage&) = delete;
    SerializedImage& operator=(const SerializedImage&) = delete;
};

struct DecodedImage {
    sensor_msgs_msg_dds__Image_ c{};
    ~DecodedImage() { dds_sample_free(&c, &sensor_msgs_msg_dds__Image__desc, DDS_FREE_CONTENTS); }
};

std::shared_ptr<ImageFrame> decoded_frame(const ddsi_serdata* data) {
    auto decoded = std::make_shared<DecodedImage>();
    if (!ddsi_serdata_to_sample(data, &decoded->c, nullptr, nullptr)) return nullptr;
    auto f = std::make_shared<ImageFrame>();
    from_c_image_layout(decoded->c, *f);
    f->data = decoded->c.data._buffer;
    f->size = decoded->c.data._buffer ? decoded->c.data._length : 0;
    f->pixels = std::move(decoded);
    return f;
}

dds_return_t take_image_frame(dds_entity_t reader, std::shared_ptr<void>* msg) {
    ddsi_serdata* taken[1] = {nullptr};
    dds_sample_info_t info;
    const dds_return_t n = dds_takecdr(reader, taken, 1, &info, DDS_ANY_STATE);
    if (n <= 0) return n;
    auto held = std::make_shared<SerializedImage>(taken[0]);
    msg->reset();
    if (!info.valid_data) return n;
    const std::uint32_t size = ddsi_serdata_size(held->data);
    ddsi_serdata_to_ser_ref(held->data, 0, size, &held->ref);
    auto f = std::make_shared<ImageFrame>();
    if (held->ref.iov_base && held->ref.iov_len == size &&
        image_frame_from_cdr(static_cast<const std::uint8_t*>(held->ref.iov_base), size, *f)) {
        f->pixels = std::move(held);
        *msg = std::move(f);
    } else if (auto decoded = decoded_frame(held->data)) {
        *msg = std::move(decoded);
    } else {
        throw Error("cannot read an image that arrived: its data do not decode");
    }
    return n;
}

// A frame is written with its borrowed pixels lent to the sample, as a message's would be.
dds_return_t write_image_frame(dds_entity_t writer, const void* msg) {
    const ImageFrame& f = *static_cast<const ImageFrame*>(msg);
    if (f.size > std::numeric_limits<std::uint32_t>::max())
        throw Error("field data has more than 2^32-1 elements");
    sensor_msgs_msg_dds__Image_ c{};
    to_c_image_layout(f, c);
    c.data._maximum = c.data._length = static_cast<std::uint32_t>(f.size);
    c.data._buffer = const_cast<std::uint8_t*>(f.data);
    c.data._release = false;
    return dds_write(writer, &c);
}

template <class M, class C>
TypeSupport make_type_support(const char* ros_name, const dds_topic_descriptor_t& desc) {
    return TypeSupport{ros_name, &desc, &write_message<M, C>, &take_message<M, C>};
}

}  // namespace

#define ROSDDS_TYPE_SUPPORT(PKG, NAME)                                                             \
    template <>                                                                                    \
    const TypeSupport& type_support<PKG::msg::NAME>() {                                            \
        static const TypeSupport ts = make_type_support<PKG::msg::NAME, PKG##_msg_dds__##NAME##_>( \
            #PKG "/msg/" #NAME, PKG##_msg_dds__##NAME##__desc);                                    \
        return ts;                                                                                 \
    }

ROSDDS_TYPE_SUPPORT(builtin_interfaces, Time)
ROSDDS_TYPE_SUPPORT(std_msgs, String)
ROSDDS_TYPE_SUPPORT(std_msgs, Header)
ROSDDS_TYPE_SUPPORT(geometry_msgs, Vector3)
ROSDDS_TYPE_SUPPORT(geometry_msgs, Point)
ROSDDS_TYPE_SUPPORT(geometry_msgs, Quaternion)
ROSDDS_TYPE_SUPPORT(geometry_msgs, Pose)
ROSDDS_TYPE_SUPPORT(geometry_msgs, PoseWithCovariance)
ROSDDS_TYPE_SUPPORT(geometry_msgs, Twist)
ROSDDS_TYPE_SUPPORT(geometry_msgs, TwistWithCovariance)
ROSDDS_TYPE_SUPPORT(nav_msgs, Odometry)
ROSDDS_TYPE_SUPPORT(sensor_msgs, LaserScan)
ROSDDS_TYPE_SUPPORT(sensor_msgs, Image)

template <>
const TypeSupport& type_support<rmw_dds_common::msg::ParticipantEntitiesInfo>() {
    using M = rmw_dds_common::msg::ParticipantEntitiesInfo;
    using C = rmw_dds_common_msg_dds__ParticipantEntitiesInfo_;
    static const TypeSupport ts{"rmw_dds_common/msg/ParticipantEntitiesInfo",
                                &rmw_dds_common_msg_dds__ParticipantEntitiesInfo__desc,
                                &write_graph, &take_message<M, C>};
    return ts;
}

template <>
const TypeSupport& type_support<ImageFrame>() {
    static const TypeSupport ts{"sensor_msgs/msg/Image", &sensor_msgs_msg_dds__Image__desc,
                                &write_image_frame, &take_image_frame};
    return ts;
}

}  // namespace detail
}  // namespace rosdds
