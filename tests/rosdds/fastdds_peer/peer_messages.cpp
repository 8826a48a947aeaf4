/*
 * Builds and checks the serialized bytes of each test message type. kTypes ties each Kind to its
 * ROS and DDS names. make writes message k's fields from peer_content through peer_cdr::Out, in
 * the order of the ROS 2 message definition, and stamp then overwrites the header time in place.
 * check reads the bytes back with peer_cdr::In, recovers k from the content and compares every
 * field with what make would have written for that k. The result carries k, the stamp and a
 * description, with the reason appended when something differs.
 */
#include "peer_messages.h"

#include "peer_cdr.h"
#include "peer_content.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace peer_messages {
namespace {

using namespace peer_content;

// The DDS names are what BytesType registers, and find_type matches the ROS names.
const MessageType kTypes[] = {
    {Kind::String, "std_msgs/msg/String", "std_msgs::msg::dds_::String_"},
    {Kind::Odometry, "nav_msgs/msg/Odometry", "nav_msgs::msg::dds_::Odometry_"},
    {Kind::LaserScan, "sensor_msgs/msg/LaserScan", "sensor_msgs::msg::dds_::LaserScan_"},
    {Kind::Image, "sensor_msgs/msg/Image", "sensor_msgs::msg::dds_::Image_"},
    {Kind::Twist, "geometry_msgs/msg/Twist", "geometry_msgs::msg::dds_::Twist_"},
};

// Splits nanoseconds into the builtin_interfaces/Time fields, then writes frame_id. For example,
// 2,500,000,000 ns gives sec 2 and nanosec 500,000,000.
void header(peer_cdr::Out& out, std::int64_t stamp_ns, const char* frame) {
    out.put(static_cast<std::int32_t>(stamp_ns / 1000000000));
    out.put(static_cast<std::uint32_t>(stamp_ns % 1000000000));
    out.text(frame);
}

std::int64_t header(peer_cdr::In& in, std::string& frame) {
    const auto sec = in.get<std::int32_t>();
    const auto nanosec = in.get<std::uint32_t>();
    frame = in.text();
    return std::int64_t(sec) * 1000000000 + nanosec;
}

void vector3(peer_cdr::Out& out, double x, double y, double z) {
    out.put(x);
    out.put(y);
    out.put(z);
}

// Appended to a Checked's description when a field differs from what make() writes.
std::string field_error(const char* field) { return std::string("field ") + field + " differs"; }

Checked failed(Checked c, const std::string& why) {
    c.what += " " + why;
    return c;
}

Checked check_string(peer_cdr::In& in) {
    Checked c;
    const std::string text = in.text();
    // atoi stops at the first comma, so "7,0.085,0.12" gives k 7. The whole text must then equal
    // control_text(7).
    c.k = std::atoi(text.c_str());
    c.what = "String \"" + text + "\"";
    c.ok = in.ok() && text == control_text(c.k);
    if (!c.ok) c.what += " is not one that was sent";
    return c;
}

Checked check_twist(peer_cdr::In& in) {
    Checked c;
    double v[6];
    for (double& x : v) x = in.get<double>();
    // linear.x is k + 0.25, so truncation recovers k; for example, 3.25 gives 3.
    c.k = static_cast<int>(v[0]);
    c.what = "Twist";
    c.ok = in.ok() && v[0] == twist_speed(c.k) && v[1] == twist_sideways() && v[2] == 0.0 &&
           v[3] == 0.0 && v[4] == 0.0 && v[5] == twist_turn(c.k);
    if (!c.ok) c.what += " " + field_error("linear or angular");
    return c;
}

// All 36 + 36 covariances are read even after a mismatch, so in.ok() reflects the full message
// length.
Checked check_odometry(peer_cdr::In& in) {
    Checked c;
    std::string frame;
    c.stamp_ns = header(in, frame);
    const std::string child = in.text();
    double pose[7];
    for (double& v : pose) v = in.get<double>();
    // position.x is k + 0.5, so floor recovers k. pose[6] is orientation.w and twist[5] is
    // angular.z.
    c.k = static_cast<int>(std::floor(pose[0]));
    bool covariance_ok = true;
    for (int i = 0; i < 36; ++i)
        covariance_ok = covariance_ok && in.get<double>() == odom_pose_covariance(c.k, i);
    double twist[6];
    for (double& v : twist) v = in.get<double>();
    for (int i = 0; i < 36; ++i)
        covariance_ok = covariance_ok && in.get<double>() == odom_twist_covariance(c.k, i);
    c.what = "Odometry";
    if (!in.ok()) return failed(c, "too short");
    if (frame != odom_frame() || child != odom_child_frame())
        return failed(c, field_error("header.frame_id/child_frame_id"));
    if (pose[0] != odom_x(c.k) || pose[6] != 1.0 || twist[5] != odom_yaw_rate(c.k))
        return failed(c, field_error("pose/twist"));
    if (!covariance_ok) return failed(c, field_error("covariance"));
    c.ok = true;
    return c;
}

Checked check_scan(peer_cdr::In& in) {
    Checked c;
    std::string frame;
    c.stamp_ns = header(in, frame);
    float fixed[7];
    for (float& v : fixed) v = in.get<float>();
    const auto n = in.get<std::uint32_t>();
    std::vector<float> ranges;
    for (std::uint32_t i = 0; i < n && in.ok(); ++i) ranges.push_back(in.get<float>());
    const auto m = in.get<std::uint32_t>();
    std::vector<float> intensities;
    for (std::uint32_t i = 0; i < m && in.ok(); ++i) intensities.push_back(in.get<float>());
    c.what = "LaserScan " + std::to_string(n) + " ranges";
    if (!in.ok()) return failed(c, "too short");
    // k is searched among 0 to 250 from ranges[0], ranges[1] and intensities[1]. The ranges fix k
    // mod 35 and the intensity fixes k mod 100. That pair differs for every k below 700, so at
    // most one k fits and the loop stops at it.
    for (int k = 0; k < 251 && c.k < 0 && n == kScanRanges; ++k)
        if (ranges[0] == scan_range(k, 0) && ranges[1] == scan_range(k, 1) &&
            intensities.size() == n && intensities[1] == scan_intensity(k, 1))
            c.k = k;
    // fixed[6] is range_max, the last of the seven floats before the ranges.
    if (frame != scan_frame() || fixed[6] != scan_range_max() || c.k < 0)
        return failed(c, field_error("header/range_max/ranges"));
    for (int i = 0; i < kScanRanges; ++i)
        if (ranges[i] != scan_range(c.k, i) || intensities[i] != scan_intensity(c.k, i))
            return failed(c, field_error("ranges/intensities"));
    c.ok = true;
    return c;
}

Checked check_image(peer_cdr::In& in) {
    Checked c;
    std::string frame;
    c.stamp_ns = header(in, frame);
    const auto height = in.get<std::uint32_t>();
    const auto width = in.get<std::uint32_t>();
    const std::string encoding = in.text();
    // Skips the is_bigendian byte, which make() always writes as 0.
    in.get<std::uint8_t>();
    const auto step = in.get<std::uint32_t>();
    std::size_t n = 0;
    const std::uint8_t* data = in.octets(n);
    c.what = "Image " + std::to_string(width) + "x" + std::to_string(height) + " " + encoding;
    if (!in.ok()) return failed(c, "too short");
    // rgb8 has no row padding, so step must be width times 3 and the data step times height. For
    // example, 640x480 needs step 1920 and 921,600 bytes.
    if (step != width * 3 || n != std::size_t(step) * height)
        return failed(c, field_error("step/data size"));
    c.k = frame_number(data, n);
    if (c.k < 0 || !frame_matches(c.k, data, n)) return failed(c, field_error("data"));
    c.ok = true;
    return c;
}

}  // namespace

// Accepts both forms. For example, "std_msgs/String" is rebuilt from "std_msgs/msg/String" by
// dropping "/msg". Every entry contains "/msg/", so the split point is always found.
const MessageType* find_type(const std::string& name) {
    for (const MessageType& t : kTypes) {
        const std::string full = t.ros_name;
        const std::size_t slash = full.find("/msg/");
        if (name == full || name == full.substr(0, slash) + "/" + full.substr(slash + 5)) return &t;
    }
    return nullptr;
}

std::vector<std::uint8_t> make(Kind kind, int k, std::int64_t stamp_ns, ImageSize size) {
    peer_cdr::Out out;
    switch (kind) {
        case Kind::String:
            out.text(control_text(k));
            break;
        case Kind::Odometry:
            header(out, stamp_ns, odom_frame());
            out.text(odom_child_frame());
            vector3(out, odom_x(k), 0.0, 0.0);
            out.put(0.0), out.put(0.0), out.put(0.0), out.put(1.0);
            for (int i = 0; i < 36; ++i) out.put(odom_pose_covariance(k, i));
            vector3(out, 0.0, 0.0, 0.0);
            vector3(out, 0.0, 0.0, odom_yaw_rate(k));
            for (int i = 0; i < 36; ++i) out.put(odom_twist_covariance(k, i));
            break;
        case Kind::LaserScan:
            header(out, stamp_ns, scan_frame());
            out.put(0.0f), out.put(6.2657f), out.put(0.0174533f), out.put(0.0f);
            out.put(0.2f), out.put(0.12f), out.put(scan_range_max());
            out.length(kScanRanges);
            for (int i = 0; i < kScanRanges; ++i) out.put(scan_range(k, i));
            out.length(kScanRanges);
            for (int i = 0; i < kScanRanges; ++i) out.put(scan_intensity(k, i));
            break;
        case Kind::Twist:
            vector3(out, twist_speed(k), twist_sideways(), 0.0);
            vector3(out, 0.0, 0.0, twist_turn(k));
            break;
        case Kind::Image: {
            // Defaults to 1000x1000, which gives 3,000,000 pixel bytes. The extra 128 bytes leave
            // room for the header fields, so the buffer is not reallocated while the pixels are
            // written.
            const std::size_t n = std::size_t(size.width) * 3 * size.height;
            out.reserve(n + 128);
            header(out, stamp_ns, "camera");
            out.put(size.height);
            out.put(size.width);
            out.text(image_encoding());
            out.put(std::uint8_t(0));
            // The step is the row length in bytes, 3 per rgb8 pixel.
            out.put(size.width * 3);
            out.length(n);
            auto& bytes = out.bytes();
            const std::size_t at = bytes.size();
            bytes.resize(at + n);
            for (std::size_t i = 0; i < n; ++i) bytes[at + i] = pixel_byte(k, i);
            break;
        }
    }
    return std::move(out.bytes());
}

// The stamp sits right after the 4-byte encapsulation header in every headered type, so the 8
// bytes at offset 4 are overwritten. Out's alignment puts them at the same offsets as in make().
// Messages under 12 bytes cannot hold a stamp and are left as they are.
void stamp(Kind kind, std::vector<std::uint8_t>& bytes, std::int64_t stamp_ns) {
    if (kind == Kind::String || kind == Kind::Twist || bytes.size() < 12) return;
    peer_cdr::Out out;
    out.put(static_cast<std::int32_t>(stamp_ns / 1000000000));
    out.put(static_cast<std::uint32_t>(stamp_ns % 1000000000));
    std::copy(out.bytes().begin() + 4, out.bytes().end(), bytes.begin() + 4);
}

Checked check(Kind kind, const std::uint8_t* data, std::size_t size) {
    peer_cdr::In in(data, size);
    switch (kind) {
        case Kind::String:
            return check_string(in);
        case Kind::Odometry:
            return check_odometry(in);
        case Kind::LaserScan:
            return check_scan(in);
        case Kind::Image:
            return check_image(in);
        case Kind::Twist:
            return check_twist(in);
    }
    // An unknown kind gives a default Checked: not ok, with k -1.
    return {};
}

}  // namespace peer_messages
