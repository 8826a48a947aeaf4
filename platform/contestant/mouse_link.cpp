/*
 * Owns the robot's node and a spin thread. The subscription callbacks copy the latest odometry and
 * scan into members under mutex_, bump their counts and notify changed_; the waiting calls block
 * on changed_ until a count passes the one asked for. A scan takes the odometry pose and count
 * current when it arrives. An exception escaping the spin is stored and rethrown by the next wait
 * or check.
 */
#include "mouse_link.h"

#include "signal_stop.h"

#include <rosdds/station_dds.h>

#include <stdexcept>

namespace contestant {

MouseLink::MouseLink(const std::string& node_name, std::function<void(const std::string&)> on_text,
                     const std::string& text_topic)
    : on_text_(std::move(on_text)) {
    rosdds::use_station_dds("contestant_mouse");
    rosdds::init();
    node_ = std::make_shared<rosdds::Node>(node_name);
    odom_sub_ = node_->create_subscription<nav_msgs::msg::Odometry>(
        "/odom", 10, [this](const nav_msgs::msg::Odometry& m) {
            const auto& p = m.pose.pose;
            std::lock_guard<std::mutex> lock(mutex_);
            odom_.pose.x = p.position.x;
            odom_.pose.y = p.position.y;
            odom_.pose.yaw =
                quaternion_yaw(p.orientation.x, p.orientation.y, p.orientation.z, p.orientation.w);
            odom_.speed = m.twist.twist.linear.x;
            odom_.turn_rate = m.twist.twist.angular.z;
            // The count only grows; waits and scans compare against it.
            ++odom_.count;
            changed_.notify_all();
        });
    scan_sub_ = node_->create_subscription<sensor_msgs::msg::LaserScan>(
        "/scan", 10, [this](const sensor_msgs::msg::LaserScan& m) {
            std::lock_guard<std::mutex> lock(mutex_);
            scan_.rays.angle_min = m.angle_min;
            scan_.rays.angle_increment = m.angle_increment;
            scan_.rays.range_max = m.range_max;
            scan_.rays.ranges = m.ranges;
            scan_.pose = odom_.pose;
            // A scan takes the odometry count, so wait_scan(after) means a scan that came after
            // odometry message `after`.
            scan_.count = odom_.count;
            changed_.notify_all();
        });
    if (on_text_) {
        text_sub_ = node_->create_subscription<std_msgs::msg::String>(
            text_topic, 10, [this](const std_msgs::msg::String& m) { on_text_(m.data); });
    }
    cmd_ = node_->create_publisher<geometry_msgs::msg::Twist>("/cmd_vel", 10);
    // Ended by a signal: stop the robot and make sure the stop has gone out.
    set_end_action([this] {
        stop();
        cmd_->wait_for_all_acked(std::chrono::milliseconds(500));
    });
    // The spin starts last, after every subscription and the publisher exist, since the callbacks
    // use them.
    spinner_ = std::thread([this] {
        try {
            rosdds::spin(node_);
        } catch (...) {
            std::lock_guard<std::mutex> lock(mutex_);
            spin_error_ = std::current_exception();
            changed_.notify_all();
        }
    });
}

MouseLink::~MouseLink() {
    // Errors in the final stop are swallowed so that destruction always reaches the join.
    try {
        stop();
        cmd_->wait_for_all_acked(std::chrono::milliseconds(500));
    } catch (...) {
        // leaving anyway
    }
    // The end action is cleared before shutdown, so it no longer points at this link.
    set_end_action(nullptr);
    rosdds::shutdown();
    spinner_.join();
}

std::optional<Odometry> MouseLink::wait_odometry(std::uint64_t after,
                                                 std::chrono::milliseconds timeout) {
    std::unique_lock<std::mutex> lock(mutex_);
    // The wait also ends on a spin error. A zero timeout checks once, and a timeout gives nullopt.
    if (!changed_.wait_for(lock, timeout, [&] { return odom_.count > after || spin_error_; })) {
        return std::nullopt;
    }
    if (spin_error_) std::rethrow_exception(spin_error_);
    return odom_;
}

std::optional<Scan> MouseLink::wait_scan(std::uint64_t after, std::chrono::milliseconds timeout) {
    std::unique_lock<std::mutex> lock(mutex_);
    if (!changed_.wait_for(lock, timeout, [&] { return scan_.count > after || spin_error_; })) {
        return std::nullopt;
    }
    if (spin_error_) std::rethrow_exception(spin_error_);
    return scan_;
}

Odometry MouseLink::odometry() {
    std::lock_guard<std::mutex> lock(mutex_);
    return odom_;
}

void MouseLink::drive(double speed, double turn_rate) {
    geometry_msgs::msg::Twist t;
    t.linear.x = speed;
    t.angular.z = turn_rate;
    cmd_->publish(t);
}

void MouseLink::stop() { drive(0, 0); }

bool MouseLink::wait_for_drive(std::chrono::milliseconds timeout) {
    // True once at least one subscriber is on the velocity topic within the timeout.
    return cmd_->wait_for_subscriptions(1, timeout);
}

void MouseLink::check() const {
    std::lock_guard<std::mutex> lock(mutex_);
    if (spin_error_) std::rethrow_exception(spin_error_);
}

}  // namespace contestant
