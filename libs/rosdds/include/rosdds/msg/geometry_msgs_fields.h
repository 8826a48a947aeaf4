// The fields of the geometry_msgs messages, in the order and with the types of their ROS 2
// definitions. The C++ structs and the IDL of the wire types are both made from these lists
// (see field_types.h): X(name, type, initial value).
#ifndef ROSDDS_MSG_GEOMETRY_MSGS_FIELDS_H
#define ROSDDS_MSG_GEOMETRY_MSGS_FIELDS_H

#define ROSDDS_FIELDS_geometry_msgs_Vector3(X) \
    X(x, float64, )                            \
    X(y, float64, )                            \
    X(z, float64, )

#define ROSDDS_FIELDS_geometry_msgs_Point(X) \
    X(x, float64, )                          \
    X(y, float64, )                          \
    X(z, float64, )

// The identity rotation by default, as in ROS 2.
#define ROSDDS_FIELDS_geometry_msgs_Quaternion(X) \
    X(x, float64, )                               \
    X(y, float64, )                               \
    X(z, float64, )                               \
    X(w, float64, 1.0)

#define ROSDDS_FIELDS_geometry_msgs_Pose(X)  \
    X(position, msg(geometry_msgs, Point), ) \
    X(orientation, msg(geometry_msgs, Quaternion), )

#define ROSDDS_FIELDS_geometry_msgs_PoseWithCovariance(X) \
    X(pose, msg(geometry_msgs, Pose), )                   \
    X(covariance, array(float64, 36), )

#define ROSDDS_FIELDS_geometry_msgs_Twist(X) \
    X(linear, msg(geometry_msgs, Vector3), ) \
    X(angular, msg(geometry_msgs, Vector3), )

#define ROSDDS_FIELDS_geometry_msgs_TwistWithCovariance(X) \
    X(twist, msg(geometry_msgs, Twist), )                  \
    X(covariance, array(float64, 36), )

#endif
