#pragma once

// The messages the Fast DDS peer sends and checks, as serialized bytes: message number k of
// peer_content.h, stamped with the time it is made.

#include <cstdint>
#include <string>
#include <vector>

namespace peer_messages {

enum class Kind { String, Odometry, LaserScan, Image, Twist };

struct MessageType {
    Kind kind;
    const char* ros_name;  // "std_msgs/msg/String"
    const char* dds_name;  // "std_msgs::msg::dds_::String_"
};

// The type of a ROS name, long or short ("std_msgs/String"); null when unknown.
const MessageType* find_type(const std::string& ros_name);

struct ImageSize {
    std::uint32_t width = 1000;
    std::uint32_t height = 1000;
};

std::vector<std::uint8_t> make(Kind kind, int k, std::int64_t stamp_ns, ImageSize size = {});

// Sets the header stamp of a message that make() gave (String and Twist have none).
void stamp(Kind kind, std::vector<std::uint8_t>& bytes, std::int64_t stamp_ns);

struct Checked {
    bool ok = false;
    int k = -1;
    std::int64_t stamp_ns = 0;
    std::string what;  // "Image 1000x1000 rgb8", or why the message is not as sent
};

Checked check(Kind kind, const std::uint8_t* data, std::size_t size);

}  // namespace peer_messages
