#pragma once

// builtin_interfaces messages, with the fields and order of their ROS 2 definitions.

#include <cstdint>
#include <memory>

namespace builtin_interfaces {
namespace msg {

struct Time {
    using SharedPtr = std::shared_ptr<Time>;
    using ConstSharedPtr = std::shared_ptr<const Time>;
    std::int32_t sec = 0;
    std::uint32_t nanosec = 0;
};

}  // namespace msg
}  // namespace builtin_interfaces
