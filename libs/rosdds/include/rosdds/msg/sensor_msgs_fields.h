// The fields of the sensor_msgs messages, in the order and with the types of their ROS 2
// definitions. The C++ structs and the IDL of the wire types are both made from these lists
// (see field_types.h): X(name, type, initial value).
#ifndef ROSDDS_MSG_SENSOR_MSGS_FIELDS_H
#define ROSDDS_MSG_SENSOR_MSGS_FIELDS_H

#define ROSDDS_FIELDS_sensor_msgs_LaserScan(X) \
    X(header, msg(std_msgs, Header), )         \
    X(angle_min, float32, )                    \
    X(angle_max, float32, )                    \
    X(angle_increment, float32, )              \
    X(time_increment, float32, )               \
    X(scan_time, float32, )                    \
    X(range_min, float32, )                    \
    X(range_max, float32, )                    \
    X(ranges, seq(float32), )                  \
    X(intensities, seq(float32), )

// Everything of an Image but its pixels, which an ImageFrame has too; step is the bytes a row.
#define ROSDDS_FIELDS_sensor_msgs_ImageLayout(X) \
    X(header, msg(std_msgs, Header), )           \
    X(height, uint32, )                          \
    X(width, uint32, )                           \
    X(encoding, string, )                        \
    X(is_bigendian, uint8, )                     \
    X(step, uint32, )

#define ROSDDS_FIELDS_sensor_msgs_Image(X) \
    ROSDDS_FIELDS_sensor_msgs_ImageLayout(X) X(data, seq(uint8), )

#endif
