#pragma once

// std_msgs messages: the structs of the field lists in std_msgs_fields.h.

#include <rosdds/msg/builtin_interfaces.h>
#include <rosdds/msg/field_types.h>
#include <rosdds/msg/std_msgs_fields.h>

namespace std_msgs {
namespace msg {

ROSDDS_MESSAGE(std_msgs, String)
ROSDDS_MESSAGE(std_msgs, Header)

}  // namespace msg
}  // namespace std_msgs
