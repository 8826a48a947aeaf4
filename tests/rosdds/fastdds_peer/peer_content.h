#pragma once

// What the Fast DDS peer and the tests against it send as message number k, so that either
// side can check every field that arrives. No DDS or ROS types: plain values only.

#include <cstddef>
#include <cstdint>
#include <string>

namespace peer_content {

inline std::string control_text(int k) { return std::to_string(k) + ",0.085,0.12"; }

// Odometry
inline const char* odom_frame() { return "odom"; }
inline const char* odom_child_frame() { return "base_footprint"; }
inline double odom_x(int k) { return k + 0.5; }
inline double odom_yaw_rate(int k) { return -0.25 * k; }
inline double odom_pose_covariance(int k, int i) { return k * 100.0 + i; }
inline double odom_twist_covariance(int k, int i) { return -(k * 100.0 + i); }

// Twist: linear and angular velocity, no header
inline double twist_speed(int k) { return k + 0.25; }
inline double twist_sideways() { return 0.125; }
inline double twist_turn(int k) { return -0.5 * k; }

// LaserScan
constexpr int kScanRanges = 360;
inline const char* scan_frame() { return "base_scan"; }
inline float scan_range_max() { return 3.5f; }
inline float scan_range(int k, int i) { return static_cast<float>((i + k) % 35) * 0.1f; }
inline float scan_intensity(int k, int i) { return static_cast<float>(i * k % 100); }

// Image: rgb8 rows without padding.
inline const char* image_encoding() { return "rgb8"; }
inline std::uint8_t pixel_byte(int k, std::size_t i) {
    return static_cast<std::uint8_t>((i + static_cast<std::size_t>(k) * 7) % 251);
}
// The number k (0 to 250) of a frame from its first bytes; -1 when they are not a frame's.
inline int frame_number(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return -1;
    const int d = (data[1] - data[0] + 251) % 251;
    if (d != 1) return -1;
    for (int k = 0; k < 251; ++k)
        if (pixel_byte(k, 0) == data[0]) return k;
    return -1;
}
inline bool frame_matches(int k, const std::uint8_t* data, std::size_t size) {
    for (std::size_t i = 0; i < size; ++i)
        if (data[i] != pixel_byte(k, i)) return false;
    return true;
}

}  // namespace peer_content
