#pragma once

// std_msgs messages, with the fields and order of their ROS 2 definitions.

#include <rosdds/msg/builtin_interfaces.h>

#include <memory>
#include <string>

namespace std_msgs {
namespace msg {

struct String {
    using SharedPtr = std::shared_ptr<String>;
    using ConstSharedPtr = std::shared_ptr<const String>;
    std::string data;
};

struct Header {
    using SharedPtr = std::shared_ptr<Header>;
    using ConstSharedPtr = std::shared_ptr<const Header>;
    builtin_interfaces::msg::Time stamp;
    std::string frame_id;
};

}  // namespace msg
}  // namespace std_msgs
