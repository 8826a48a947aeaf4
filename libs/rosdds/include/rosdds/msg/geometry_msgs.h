#pragma once

// geometry_msgs messages: the structs of the field lists in geometry_msgs_fields.h.

#include <rosdds/msg/field_types.h>
#include <rosdds/msg/geometry_msgs_fields.h>

namespace geometry_msgs {
namespace msg {

ROSDDS_MESSAGE(geometry_msgs, Vector3)
ROSDDS_MESSAGE(geometry_msgs, Point)
ROSDDS_MESSAGE(geometry_msgs, Quaternion)
ROSDDS_MESSAGE(geometry_msgs, Pose)
ROSDDS_MESSAGE(geometry_msgs, PoseWithCovariance)
ROSDDS_MESSAGE(geometry_msgs, Twist)
ROSDDS_MESSAGE(geometry_msgs, TwistWithCovariance)

}  // namespace msg
}  // namespace geometry_msgs
