#pragma once

// sensor_msgs messages: the structs of the field lists in sensor_msgs_fields.h.

#include <rosdds/msg/field_types.h>
#include <rosdds/msg/sensor_msgs_fields.h>
#include <rosdds/msg/std_msgs.h>

namespace sensor_msgs {
namespace msg {

ROSDDS_MESSAGE(sensor_msgs, LaserScan)
ROSDDS_MESSAGE(sensor_msgs, Image)

}  // namespace msg
}  // namespace sensor_msgs
