#pragma once

// builtin_interfaces messages: the structs of the field lists in builtin_interfaces_fields.h.

#include <rosdds/msg/builtin_interfaces_fields.h>
#include <rosdds/msg/field_types.h>

namespace builtin_interfaces {
namespace msg {

ROSDDS_MESSAGE(builtin_interfaces, Time)

}  // namespace msg
}  // namespace builtin_interfaces
