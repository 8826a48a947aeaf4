#pragma once

// Every message type that rosdds carries.

#include <rosdds/msg/builtin_interfaces.h>
#include <rosdds/msg/geometry_msgs.h>
#include <rosdds/msg/nav_msgs.h>
#include <rosdds/msg/rmw_dds_common.h>
#include <rosdds/msg/sensor_msgs.h>
#include <rosdds/msg/std_msgs.h>
