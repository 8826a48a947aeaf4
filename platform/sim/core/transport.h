#pragma once

// What the simulator sends and receives on topics, independent of the middleware that
// carries it: scans and pictures are the ROS 2 message structs (no DDS in them), odometry a
// planar pose that the ROS 2 adapter maps onto its message. Tests record them.

#include <rosdds/msg/builtin_interfaces.h>
#include <rosdds/msg/sensor_msgs.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace sim {

using Stamp = builtin_interfaces::msg::Time;
Stamp stamp_of(double seconds);

struct OdomData {
    Stamp stamp;
    std::string frame_id, child_frame_id;
    double x = 0, y = 0, z = 0;
    double qx = 0, qy = 0, qz = 0, qw = 1;
    double linear_x = 0, angular_z = 0;  // in the robot frame
};

using ScanData = sensor_msgs::msg::LaserScan;
using ImageData = sensor_msgs::msg::Image;  // "rgb8"

template <class T>
class Outlet {
public:
    virtual ~Outlet() = default;
    // False when nobody listens, so that costly data need not be made.
    virtual bool wanted() const = 0;
    // The sender keeps `data` and may reuse it for the next message.
    virtual void send(const T& data) = 0;
};

// A subscription; destroying it ends the deliveries.
class Inlet {
public:
    virtual ~Inlet() = default;
};

using TwistHandler = std::function<void(double linear_x, double angular_z)>;

class Transport {
public:
    virtual ~Transport() = default;
    virtual std::unique_ptr<Outlet<OdomData>> odom(const std::string& topic) = 0;
    virtual std::unique_ptr<Outlet<ScanData>> scan(const std::string& topic) = 0;
    virtual std::unique_ptr<Outlet<ImageData>> image(const std::string& topic) = 0;
    virtual std::unique_ptr<Inlet> twist(const std::string& topic, TwistHandler handler) = 0;
};

// Publishes nowhere and hears nothing.
class NullTransport : public Transport {
public:
    std::unique_ptr<Outlet<OdomData>> odom(const std::string& topic) override;
    std::unique_ptr<Outlet<ScanData>> scan(const std::string& topic) override;
    std::unique_ptr<Outlet<ImageData>> image(const std::string& topic) override;
    std::unique_ptr<Inlet> twist(const std::string& topic, TwistHandler handler) override;
};

}  // namespace sim
