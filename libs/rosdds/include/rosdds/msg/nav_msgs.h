#pragma once

// nav_msgs messages: the structs of the field lists in nav_msgs_fields.h.

#include <rosdds/msg/field_types.h>
#include <rosdds/msg/geometry_msgs.h>
#include <rosdds/msg/nav_msgs_fields.h>
#include <rosdds/msg/std_msgs.h>

namespace nav_msgs {
namespace msg {

ROSDDS_MESSAGE(nav_msgs, Odometry)

}  // namespace msg
}  // namespace nav_msgs
