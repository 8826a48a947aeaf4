#pragma once

// nav_msgs messages, with the fields and order of their ROS 2 definitions.

#include <rosdds/msg/geometry_msgs.h>
#include <rosdds/msg/std_msgs.h>

#include <memory>
#include <string>

namespace nav_msgs {
namespace msg {

struct Odometry {
    using SharedPtr = std::shared_ptr<Odometry>;
    using ConstSharedPtr = std::shared_ptr<const Odometry>;
    std_msgs::msg::Header header;
    std::string child_frame_id;
    geometry_msgs::msg::PoseWithCovariance pose;
    geometry_msgs::msg::TwistWithCovariance twist;
};

}  // namespace msg
}  // namespace nav_msgs
