#pragma once

// Every message type that rosdds carries.

#include <rosdds/msg/builtin_interfaces.h>
#include <rosdds/msg/geometry_msgs.h>
#include <rosdds/msg/nav_msgs.h>
#include <rosdds/msg/rmw_dds_common.h>
#include <rosdds/msg/sensor_msgs.h>
#include <rosdds/msg/std_msgs.h>

// X(PKG, NAME) for each of them, a message after those it holds.
#define ROSDDS_MESSAGES(X)                \
    X(builtin_interfaces, Time)           \
    X(std_msgs, String)                   \
    X(std_msgs, Header)                   \
    X(geometry_msgs, Vector3)             \
    X(geometry_msgs, Point)               \
    X(geometry_msgs, Quaternion)          \
    X(geometry_msgs, Pose)                \
    X(geometry_msgs, PoseWithCovariance)  \
    X(geometry_msgs, Twist)               \
    X(geometry_msgs, TwistWithCovariance) \
    X(nav_msgs, Odometry)                 \
    X(sensor_msgs, LaserScan)             \
    X(sensor_msgs, Image)                 \
    X(rmw_dds_common, Gid)                \
    X(rmw_dds_common, NodeEntitiesInfo)   \
    X(rmw_dds_common, ParticipantEntitiesInfo)
