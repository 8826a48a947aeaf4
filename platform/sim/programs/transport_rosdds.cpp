// The simulator's topics as ROS 2 topics through rosdds, on the domain of ROS_DOMAIN_ID.

#include "transport_factory.h"

#include <rosdds/image.h>
#include <rosdds/rosdds.h>
#include <rosdds/station_dds.h>

#include <iostream>
#include <thread>

namespace sim {

namespace {

// Adapts one simulator data type to one publisher; the matching static convert overload is chosen
// by Data at compile time.
template <class Data, class Message>
class RosOutlet : public Outlet<Data> {
public:
    explicit RosOutlet(typename rosdds::Publisher<Message>::SharedPtr pub) : pub_(std::move(pub)) {}
    // True only while the topic has at least one subscriber.
    bool wanted() const override { return pub_->get_subscription_count() > 0; }
    void send(const Data& data) override { pub_->publish(convert(data)); }

private:
    static nav_msgs::msg::Odometry convert(const OdomData& d) {
        nav_msgs::msg::Odometry m;
        m.header.stamp = d.stamp;
        m.header.frame_id = d.frame_id;
        m.child_frame_id = d.child_frame_id;
        m.pose.pose.position.x = d.x;
        m.pose.pose.position.y = d.y;
        m.pose.pose.position.z = d.z;
        m.pose.pose.orientation.x = d.qx;
        m.pose.pose.orientation.y = d.qy;
        m.pose.pose.orientation.z = d.qz;
        m.pose.pose.orientation.w = d.qw;
        // Forward speed and yaw rate are the only twist fields filled.
        m.twist.twist.linear.x = d.linear_x;
        m.twist.twist.angular.z = d.angular_z;
        // The differential drive's fixed covariances: small in the plane, large off it.
        for (int i : {0, 7, 35}) m.pose.covariance[i] = m.twist.covariance[i] = 1e-5;
        // The covariance is a 6x6 row-major matrix over x, y, z, roll, pitch and yaw, so 7*k is
        // the k-th diagonal entry: 0, 7 and 35 are x, y and yaw, while 14, 21 and 28 are z, roll
        // and pitch.
        for (int i : {14, 21, 28}) m.pose.covariance[i] = m.twist.covariance[i] = 1e12;
        return m;
    }
    // Scan data goes to publish as it is, with no conversion.
    static const sensor_msgs::msg::LaserScan& convert(const ScanData& d) { return d; }
    // The frame borrows the pixels: they go from the simulator's buffer to the wire.
    static rosdds::ImageFrame convert(const ImageData& d) { return rosdds::frame_of(d); }

    typename rosdds::Publisher<Message>::SharedPtr pub_;
};

// Holds the subscription's shared pointer for as long as the caller keeps the inlet.
class RosInlet : public Inlet {
public:
    explicit RosInlet(rosdds::Subscription<geometry_msgs::msg::Twist>::SharedPtr sub)
        : sub_(std::move(sub)) {}

private:
    rosdds::Subscription<geometry_msgs::msg::Twist>::SharedPtr sub_;
};

class RosddsTransport : public Transport {
public:
    RosddsTransport() {
        // The order is station DDS choice, init, node, then the spinning thread. The thread copies
        // the node pointer and so keeps the node for its whole run.
        rosdds::use_station_dds("gzserver");
        rosdds::init();
        node_ = std::make_shared<rosdds::Node>("gazebo");
        spinner_ = std::thread([node = node_] {
            try {
                rosdds::spin(node);
            } catch (const std::exception& e) {
                std::cerr << "gzserver: topics stopped: " << e.what() << std::endl;
            }
        });
    }
    ~RosddsTransport() override {
        // shutdown comes before the join, which waits for spin to return.
        rosdds::shutdown();
        if (spinner_.joinable()) spinner_.join();
    }

    std::unique_ptr<Outlet<OdomData>> odom(const std::string& topic) override {
        return std::make_unique<RosOutlet<OdomData, nav_msgs::msg::Odometry>>(
            node_->create_publisher<nav_msgs::msg::Odometry>(topic, 10));
    }
    std::unique_ptr<Outlet<ScanData>> scan(const std::string& topic) override {
        return std::make_unique<RosOutlet<ScanData, sensor_msgs::msg::LaserScan>>(
            node_->create_publisher<sensor_msgs::msg::LaserScan>(topic, 10));
    }
    std::unique_ptr<Outlet<ImageData>> image(const std::string& topic) override {
        return std::make_unique<RosOutlet<ImageData, rosdds::ImageFrame>>(
            node_->create_publisher<rosdds::ImageFrame>(topic, 10));
    }
    std::unique_ptr<Inlet> twist(const std::string& topic, TwistHandler handler) override {
        return std::make_unique<RosInlet>(node_->create_subscription<geometry_msgs::msg::Twist>(
            topic, 10, [handler](const geometry_msgs::msg::Twist& msg) {
                handler(msg.linear.x, msg.angular.z);
            }));
    }

private:
    rosdds::Node::SharedPtr node_;
    std::thread spinner_;
};

}  // namespace

std::unique_ptr<Transport> make_transport() { return std::make_unique<RosddsTransport>(); }

}  // namespace sim
