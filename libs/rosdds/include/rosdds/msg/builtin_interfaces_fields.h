// The fields of the builtin_interfaces messages, in the order and with the types of their ROS 2
// definitions. The C++ structs and the IDL of the wire types are both made from these lists
// (see field_types.h): X(name, type, initial value).
#ifndef ROSDDS_MSG_BUILTIN_INTERFACES_FIELDS_H
#define ROSDDS_MSG_BUILTIN_INTERFACES_FIELDS_H

#define ROSDDS_FIELDS_builtin_interfaces_Time(X) \
    X(sec, int32, )                              \
    X(nanosec, uint32, )

#endif
