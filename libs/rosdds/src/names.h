#pragma once

#include <string>

namespace rosdds {
namespace detail {

// Throws Error for a node name that ROS 2 would not accept.
void check_node_name(const std::string& name);

}  // namespace detail
}  // namespace rosdds
