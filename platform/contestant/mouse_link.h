#pragma once

// The robot's topics: odometry and laser in, velocity commands out. The node spins on a
// thread of its own; the driving logic reads the latest values and waits for fresh odometry.

#include "scan_walls.h"

#include <rosdds/rosdds.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace contestant {

struct Odometry {
    Pose2 pose;
    double speed = 0, turn_rate = 0;
    std::uint64_t count = 0;  // messages so far
};

struct Scan {
    ScanRays rays;
    Pose2 pose;  // the latest odometry pose when the scan came in
    std::uint64_t count = 0;
};

class MouseLink {
public:
    // Starts the node `node_name` on the domain of ROS_DOMAIN_ID. With `on_text`, also
    // subscribes the text topic `text_topic` and hands each message's text to it (on the
    // spin thread).
    explicit MouseLink(const std::string& node_name,
                       std::function<void(const std::string&)> on_text = nullptr,
                       const std::string& text_topic = "/mycontrol");
    ~MouseLink();  // stops the robot, ends the spin
    MouseLink(const MouseLink&) = delete;
    MouseLink& operator=(const MouseLink&) = delete;

    // Waits for odometry newer than `after` (a count); nothing after `timeout`.
    std::optional<Odometry> wait_odometry(std::uint64_t after, std::chrono::milliseconds timeout);
    // Waits for a scan that came in after odometry message `after`.
    std::optional<Scan> wait_scan(std::uint64_t after, std::chrono::milliseconds timeout);
    Odometry odometry();

    void drive(double speed, double turn_rate);
    void stop();
    // Waits until the simulator's drive has subscribed the velocity topic.
    bool wait_for_drive(std::chrono::milliseconds timeout);

    // Throws when the spin has ended with an error (a callback failed).
    void check() const;

private:
    std::function<void(const std::string&)> on_text_;
    rosdds::Node::SharedPtr node_;
    rosdds::Subscription<nav_msgs::msg::Odometry>::SharedPtr odom_sub_;
    rosdds::Subscription<sensor_msgs::msg::LaserScan>::SharedPtr scan_sub_;
    rosdds::Subscription<std_msgs::msg::String>::SharedPtr text_sub_;
    rosdds::Publisher<geometry_msgs::msg::Twist>::SharedPtr cmd_;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    Odometry odom_;
    Scan scan_;
    std::exception_ptr spin_error_;
    std::thread spinner_;
};

}  // namespace contestant
