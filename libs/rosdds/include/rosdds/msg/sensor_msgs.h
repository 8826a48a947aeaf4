#pragma once

// sensor_msgs messages, with the fields and order of their ROS 2 definitions.

#include <rosdds/msg/std_msgs.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace sensor_msgs {
namespace msg {

struct LaserScan {
    using SharedPtr = std::shared_ptr<LaserScan>;
    using ConstSharedPtr = std::shared_ptr<const LaserScan>;
    std_msgs::msg::Header header;
    float angle_min = 0.0f;
    float angle_max = 0.0f;
    float angle_increment = 0.0f;
    float time_increment = 0.0f;
    float scan_time = 0.0f;
    float range_min = 0.0f;
    float range_max = 0.0f;
    std::vector<float> ranges;
    std::vector<float> intensities;
};

struct Image {
    using SharedPtr = std::shared_ptr<Image>;
    using ConstSharedPtr = std::shared_ptr<const Image>;
    std_msgs::msg::Header header;
    std::uint32_t height = 0;
    std::uint32_t width = 0;
    std::string encoding;
    std::uint8_t is_bigendian = 0;
    std::uint32_t step = 0;  // bytes per row
    std::vector<std::uint8_t> data;
};

}  // namespace msg
}  // namespace sensor_msgs
