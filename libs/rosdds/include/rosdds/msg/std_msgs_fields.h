// The fields of the std_msgs messages, in the order and with the types of their ROS 2
// definitions. The C++ structs and the IDL of the wire types are both made from these lists
// (see field_types.h): X(name, type, initial value).
#ifndef ROSDDS_MSG_STD_MSGS_FIELDS_H
#define ROSDDS_MSG_STD_MSGS_FIELDS_H

#define ROSDDS_FIELDS_std_msgs_String(X) X(data, string, )

#define ROSDDS_FIELDS_std_msgs_Header(X)      \
    X(stamp, msg(builtin_interfaces, Time), ) \
    X(frame_id, string, )

#endif
