// The fields of the nav_msgs messages, in the order and with the types of their ROS 2
// definitions. The C++ structs and the IDL of the wire types are both made from these lists
// (see field_types.h): X(name, type, initial value).
#ifndef ROSDDS_MSG_NAV_MSGS_FIELDS_H
#define ROSDDS_MSG_NAV_MSGS_FIELDS_H

#define ROSDDS_FIELDS_nav_msgs_Odometry(X)            \
    X(header, msg(std_msgs, Header), )                \
    X(child_frame_id, string, )                       \
    X(pose, msg(geometry_msgs, PoseWithCovariance), ) \
    X(twist, msg(geometry_msgs, TwistWithCovariance), )

#endif
