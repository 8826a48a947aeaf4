#pragma once

// The fields of every message type, in their order, for the command line's printer and
// value reader: visit_fields(msg, v) calls v(name, field) for each field.

#include <rosdds/messages.h>

namespace rosdds_topic {

template <class V>
void visit_fields(builtin_interfaces::msg::Time& m, V& v) {
    v("sec", m.sec);
    v("nanosec", m.nanosec);
}

template <class V>
void visit_fields(std_msgs::msg::Header& m, V& v) {
    v("stamp", m.stamp);
    v("frame_id", m.frame_id);
}

template <class V>
void visit_fields(std_msgs::msg::String& m, V& v) {
    v("data", m.data);
}

template <class P, class V>
void visit_xyz(P& m, V& v) {
    v("x", m.x);
    v("y", m.y);
    v("z", m.z);
}

template <class V>
void visit_fields(geometry_msgs::msg::Vector3& m, V& v) {
    visit_xyz(m, v);
}

template <class V>
void visit_fields(geometry_msgs::msg::Point& m, V& v) {
    visit_xyz(m, v);
}

template <class V>
void visit_fields(geometry_msgs::msg::Quaternion& m, V& v) {
    visit_xyz(m, v);
    v("w", m.w);
}

template <class V>
void visit_fields(geometry_msgs::msg::Pose& m, V& v) {
    v("position", m.position);
    v("orientation", m.orientation);
}

template <class V>
void visit_fields(geometry_msgs::msg::PoseWithCovariance& m, V& v) {
    v("pose", m.pose);
    v("covariance", m.covariance);
}

template <class V>
void visit_fields(geometry_msgs::msg::Twist& m, V& v) {
    v("linear", m.linear);
    v("angular", m.angular);
}

template <class V>
void visit_fields(geometry_msgs::msg::TwistWithCovariance& m, V& v) {
    v("twist", m.twist);
    v("covariance", m.covariance);
}

template <class V>
void visit_fields(nav_msgs::msg::Odometry& m, V& v) {
    v("header", m.header);
    v("child_frame_id", m.child_frame_id);
    v("pose", m.pose);
    v("twist", m.twist);
}

template <class V>
void visit_fields(sensor_msgs::msg::LaserScan& m, V& v) {
    v("header", m.header);
    v("angle_min", m.angle_min);
    v("angle_max", m.angle_max);
    v("angle_increment", m.angle_increment);
    v("time_increment", m.time_increment);
    v("scan_time", m.scan_time);
    v("range_min", m.range_min);
    v("range_max", m.range_max);
    v("ranges", m.ranges);
    v("intensities", m.intensities);
}

template <class V>
void visit_fields(sensor_msgs::msg::Image& m, V& v) {
    v("header", m.header);
    v("height", m.height);
    v("width", m.width);
    v("encoding", m.encoding);
    v("is_bigendian", m.is_bigendian);
    v("step", m.step);
    v("data", m.data);
}

template <class V>
void visit_fields(rmw_dds_common::msg::Gid& m, V& v) {
    v("data", m.data);
}

template <class V>
void visit_fields(rmw_dds_common::msg::NodeEntitiesInfo& m, V& v) {
    v("node_namespace", m.node_namespace);
    v("node_name", m.node_name);
    v("reader_gid_seq", m.reader_gid_seq);
    v("writer_gid_seq", m.writer_gid_seq);
}

template <class V>
void visit_fields(rmw_dds_common::msg::ParticipantEntitiesInfo& m, V& v) {
    v("gid", m.gid);
    v("node_entities_info_seq", m.node_entities_info_seq);
}

}  // namespace rosdds_topic
