/*
 * Implements the pub and echo commands once, as templates over the message type, and puts one
 * instantiation of each for every supported type into a static table that rosdds_topic.cpp
 * searches by name and calls through function pointers. pub reads the YAML values into one
 * message, waits for matching subscriptions, publishes at the requested rate and then waits for
 * acknowledgements. echo prints each received message as YAML until rosdds is shut down. Both end
 * once rosdds::shutdown has been called, by the signal thread or, for echo, after the requested
 * count.
 */
#include "topic_command.h"

#include "message_yaml.h"

#include <rosdds/rosdds.h>

#include <chrono>
#include <ostream>
#include <thread>

namespace rosdds_topic {
namespace {

using Clock = std::chrono::steady_clock;

// Sleeps until `when`, or less when rosdds is shut down meanwhile.
void sleep_until(Clock::time_point when) {
    // Sleeps in slices of at most 20 ms so that a shutdown is noticed within about 20 ms rather
    // than after a whole period; the explicit template argument gives std::min two operands of one
    // type.
    while (rosdds::ok() && Clock::now() < when)
        std::this_thread::sleep_for(
            std::min<Clock::duration>(when - Clock::now(), std::chrono::milliseconds(20)));
}

template <class M>
int pub(const PubOptions& o, std::ostream& out) {
    // The values are read before the node exists, so text that cannot be read fails before any DDS
    // entity is made.
    const M msg = message_from_yaml<M>(o.values);
    auto node = std::make_shared<rosdds::Node>("rosdds_topic_pub");
    auto publisher = node->create_publisher<M>(o.topic, o.depth);
    // -1 means one subscription when the count is fixed and none when publishing until
    // interrupted: times 3 gives 1, times 0 gives 0; an explicit -w value, even 0, is used as it
    // is.
    const long wait_for = o.wait_for >= 0 ? o.wait_for : (o.times > 0 ? 1 : 0);
    if (wait_for > 0) {
        out << "Waiting for at least " << wait_for << " matching subscription(s)..." << std::endl;
        // Polls in 100 ms steps so that a shutdown also ends the wait.
        while (rosdds::ok() &&
               !publisher->wait_for_subscriptions(static_cast<std::size_t>(wait_for),
                                                  std::chrono::milliseconds(100))) {
        }
    }
    out << "publisher: beginning loop" << std::endl;
    // Rate 10 gives a period of 100 ms and rate 0.5 gives 2 s; a rate of 0 or less would give 0,
    // which publishes without pause.
    const auto period = std::chrono::duration_cast<Clock::duration>(
        std::chrono::duration<double>(o.rate_hz > 0 ? 1.0 / o.rate_hz : 0.0));
    // next advances by whole periods from the start rather than from each wake-up, so the time
    // spent publishing does not add drift; after falling behind, the following sleeps return at
    // once until the schedule is met again.
    auto next = Clock::now();
    for (long n = 1; rosdds::ok() && (o.times == 0 || n <= o.times); ++n) {
        publisher->publish(msg);
        out << "publishing #" << n << " on " << o.topic << std::endl;
        // Leaves right after the last message, so --once does not sleep a period before waiting
        // for acknowledgements.
        if (o.times != 0 && n == o.times) break;
        next += period;
        sleep_until(next);
    }
    // What was sent reaches the subscriptions before the program ends.
    if (!publisher->wait_for_all_acked(std::chrono::seconds(5)))
        out << "warning: not every subscription acknowledged the messages" << std::endl;
    return 0;
}

template <class M>
int echo(const EchoOptions& o, std::ostream& out) {
    auto node = std::make_shared<rosdds::Node>("rosdds_topic_echo");
    long seen = 0;
    auto sub = node->create_subscription<M>(o.topic, o.depth, [&](const M& msg) {
        print_message(out, msg, o.no_arr);
        out << "---" << std::endl;
        // A count of 0 never stops; with count 3 the third message calls shutdown, which ends the
        // spin below.
        if (o.count > 0 && ++seen >= o.count) rosdds::shutdown();
    });
    // Blocks until rosdds is shut down, either from the callback or by SIGINT or SIGTERM.
    rosdds::spin(node);
    return 0;
}

template <class M>
TopicType entry(const char* name) {
    return TopicType{name, &pub<M>, &echo<M>};
}

}  // namespace

const std::vector<TopicType>& topic_types() {
    // Built once, on the first call; its order is the order in which the usage text lists the
    // types.
    static const std::vector<TopicType> types = {
        entry<std_msgs::msg::String>("std_msgs/msg/String"),
        entry<std_msgs::msg::Header>("std_msgs/msg/Header"),
        entry<builtin_interfaces::msg::Time>("builtin_interfaces/msg/Time"),
        entry<geometry_msgs::msg::Twist>("geometry_msgs/msg/Twist"),
        entry<geometry_msgs::msg::TwistWithCovariance>("geometry_msgs/msg/TwistWithCovariance"),
        entry<geometry_msgs::msg::Vector3>("geometry_msgs/msg/Vector3"),
        entry<geometry_msgs::msg::Point>("geometry_msgs/msg/Point"),
        entry<geometry_msgs::msg::Quaternion>("geometry_msgs/msg/Quaternion"),
        entry<geometry_msgs::msg::Pose>("geometry_msgs/msg/Pose"),
        entry<geometry_msgs::msg::PoseWithCovariance>("geometry_msgs/msg/PoseWithCovariance"),
        entry<nav_msgs::msg::Odometry>("nav_msgs/msg/Odometry"),
        entry<sensor_msgs::msg::LaserScan>("sensor_msgs/msg/LaserScan"),
        entry<sensor_msgs::msg::Image>("sensor_msgs/msg/Image"),
        entry<rmw_dds_common::msg::ParticipantEntitiesInfo>(
            "rmw_dds_common/msg/ParticipantEntitiesInfo"),
    };
    return types;
}

const TopicType* find_type(const std::string& name) {
    for (const TopicType& t : topic_types()) {
        std::string full = t.name;
        // For "std_msgs/msg/String" slash is 8 and the short name is "std_msgs/String"; every name
        // in the table holds "/msg/", so find does not return npos here.
        std::size_t slash = full.find("/msg/");
        std::string short_name = full.substr(0, slash) + "/" + full.substr(slash + 5);
        if (name == full || name == short_name) return &t;
    }
    // Otherwise the pointer is into the static table and stays valid for the program's life.
    return nullptr;
}

}  // namespace rosdds_topic
