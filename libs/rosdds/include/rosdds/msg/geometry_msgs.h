#pragma once

// geometry_msgs messages, with the fields and order of their ROS 2 definitions.

#include <array>
#include <memory>

namespace geometry_msgs {
namespace msg {

struct Vector3 {
    using SharedPtr = std::shared_ptr<Vector3>;
    using ConstSharedPtr = std::shared_ptr<const Vector3>;
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
};

struct Point {
    using SharedPtr = std::shared_ptr<Point>;
    using ConstSharedPtr = std::shared_ptr<const Point>;
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
};

// The identity rotation by default, as in ROS 2.
struct Quaternion {
    using SharedPtr = std::shared_ptr<Quaternion>;
    using ConstSharedPtr = std::shared_ptr<const Quaternion>;
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
    double w = 1.0;
};

struct Pose {
    using SharedPtr = std::shared_ptr<Pose>;
    using ConstSharedPtr = std::shared_ptr<const Pose>;
    Point position;
    Quaternion orientation;
};

struct PoseWithCovariance {
    using SharedPtr = std::shared_ptr<PoseWithCovariance>;
    using ConstSharedPtr = std::shared_ptr<const PoseWithCovariance>;
    Pose pose;
    std::array<double, 36> covariance{};
};

struct Twist {
    using SharedPtr = std::shared_ptr<Twist>;
    using ConstSharedPtr = std::shared_ptr<const Twist>;
    Vector3 linear;
    Vector3 angular;
};

struct TwistWithCovariance {
    using SharedPtr = std::shared_ptr<TwistWithCovariance>;
    using ConstSharedPtr = std::shared_ptr<const TwistWithCovariance>;
    Twist twist;
    std::array<double, 36> covariance{};
};

}  // namespace msg
}  // namespace geometry_msgs
