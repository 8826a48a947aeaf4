#pragma once

// ROS 2 topics over DDS, wire-compatible with ROS 2 Humble nodes on the same domain.
//
//   rosdds::init();                                   // domain from ROS_DOMAIN_ID (default 0)
//   auto node = std::make_shared<rosdds::Node>("Mynode");
//   auto sub = node->create_subscription<nav_msgs::msg::Odometry>(
//       "/odom", 10, [](const nav_msgs::msg::Odometry& msg) { ... });
//   auto pub = node->create_publisher<std_msgs::msg::String>("/mycontrol", 10);
//   std_msgs::msg::String text;
//   text.data = "hello";
//   pub->publish(text);                               // from any thread
//   rosdds::spin(node);                               // until rosdds::shutdown()
//
// Callbacks run on the thread that spins, one at a time; an exception thrown by a callback
// ends the spin and reaches the caller of spin(), but for DropMessage, which drops the message.
// Callbacks take `const M&` or `std::shared_ptr<const M>`.
//
// As in ROS 2, each node announces itself and its publishers and subscriptions on the graph
// topic "ros_discovery_info", which the ROS 2 tools read; a subscription of
// rmw_dds_common::msg::ParticipantEntitiesInfo on "ros_discovery_info" reads it back.
// With ROS_LOCALHOST_ONLY=1, discovery and traffic stay on the loopback interface, and settings
// in CYCLONEDDS_URI apply on top; a CYCLONEDDS_URI that selects interfaces alone decides them.
// In every setup a new participant is answered up to 250 ms later, unless CYCLONEDDS_URI sets
// that itself (platform/cyclonedds-loopback.xml says why).

#include <rosdds/drop_report.h>
#include <rosdds/messages.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>

namespace rosdds {

// Every failure of this library: what failed and, where it helps, what to do.
class Error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Thrown by a subscription callback for a message whose fields do not fit one another (an image
// whose sizes do not match its data): the message is dropped and counted as a sample that is
// not a whole message, with this reason, and the spin goes on.
class DropMessage : public Error {
public:
    using Error::Error;
};

// The DDS domain that init() takes: ROS_DOMAIN_ID, 0 when unset or empty.
// Throws Error when ROS_DOMAIN_ID is not a whole number from 0 to 232.
int environment_domain_id();
// Starts the library on the DDS domain of environment_domain_id().
void init();
// Starts the library on the given domain (0 to 232).
void init(int domain_id);
// Makes every running spin return and every later spin return at once, until the next init().
void shutdown();
// True between init() and shutdown().
bool ok();
// The domain id of the last init().
int domain_id();

// "rt" + the absolute ROS topic name: "/scan" and "scan" both give "rt/scan".
// Throws Error for a name that ROS 2 would not accept.
std::string dds_topic_name(const std::string& ros_topic);

namespace detail {

struct TypeSupport;  // the DDS side of one message type, defined in the library
template <class M>
const TypeSupport& type_support();  // specialised in the library for every message type
#define ROSDDS_DECLARE_TYPE_SUPPORT(PKG, NAME) \
    template <>                                \
    const TypeSupport& type_support<PKG::msg::NAME>();
ROSDDS_MESSAGES(ROSDDS_DECLARE_TYPE_SUPPORT)
#undef ROSDDS_DECLARE_TYPE_SUPPORT

class NodeCore;

class WriterCore {
public:
    WriterCore(std::shared_ptr<NodeCore> node, const TypeSupport& type, const std::string& topic,
               std::size_t depth);
    ~WriterCore();
    WriterCore(const WriterCore&) = delete;
    WriterCore& operator=(const WriterCore&) = delete;

    void write(const void* msg) const;
    std::size_t subscription_count() const;
    bool wait_for_subscriptions(std::size_t count, std::chrono::milliseconds timeout) const;
    bool wait_for_all_acked(std::chrono::milliseconds timeout) const;
    const std::string& topic() const { return topic_; }

private:
    std::shared_ptr<NodeCore> node_;
    const TypeSupport& type_;
    std::string topic_;
    std::int32_t topic_entity_ = 0;
    std::int32_t writer_ = 0;
};

class ReaderCore {
public:
    using Deliver = std::function<void(std::shared_ptr<void>)>;

    ReaderCore(std::shared_ptr<NodeCore> node, const TypeSupport& type, const std::string& topic,
               std::size_t depth, Deliver deliver);
    ~ReaderCore();
    ReaderCore(const ReaderCore&) = delete;
    ReaderCore& operator=(const ReaderCore&) = delete;

    // Hands every waiting message to the callback, one at a time; false when none was waiting.
    bool deliver_waiting(const std::function<bool()>& keep_going);
    // Ends deliveries at once (also from inside the callback) and leaves the topic.
    void close();
    std::size_t publisher_count() const;
    const std::string& topic() const { return topic_; }
    std::int32_t condition() const { return condition_; }
    void set_on_new_message(std::function<void(std::size_t)> callback);
    std::uint64_t dropped_count() const { return dropped_.load(); }
    void set_on_dropped(std::function<void(const std::string&)> callback);
    // The drops that the report on standard error holds back (without on_dropped_): their
    // line once it is due, when their line will be due, and their line whenever (at the end
    // of a spin).
    void report_due_drops(DropReport::Clock::time_point now);
    std::optional<DropReport::Clock::time_point> drops_due_at();
    void report_held_drops();

private:
    static void on_data_available(std::int32_t reader, void* self);
    void dropped(const std::string& reason);

    std::shared_ptr<NodeCore> node_;
    const TypeSupport& type_;
    std::string topic_;
    Deliver deliver_;
    std::mutex on_new_mutex_;
    std::function<void(std::size_t)> on_new_;
    std::int32_t topic_entity_ = 0;
    std::int32_t reader_ = 0;
    std::int32_t condition_ = 0;
    std::atomic<bool> closed_{false};
    std::atomic<std::uint64_t> dropped_{0};
    std::mutex on_dropped_mutex_;
    std::function<void(const std::string&)> on_dropped_;
    std::optional<DropReport> drop_report_;  // on standard error, without on_dropped_
};

std::shared_ptr<NodeCore> make_node_core(const std::string& name);
void register_reader(NodeCore& node, const std::shared_ptr<ReaderCore>& reader);
const std::string& node_name(const NodeCore& node);
void spin(const std::shared_ptr<NodeCore>& node, bool only_waiting);

}  // namespace detail

template <class M>
class Publisher {
public:
    using SharedPtr = std::shared_ptr<Publisher<M>>;

    explicit Publisher(std::shared_ptr<detail::WriterCore> core) : core_(std::move(core)) {}

    // Sends one message; safe from any thread, also while another thread spins.
    void publish(const M& msg) const { core_->write(&msg); }
    // Subscriptions on the topic that this publisher has matched so far.
    std::size_t get_subscription_count() const { return core_->subscription_count(); }
    // Waits until at least `count` subscriptions have matched; false on time-out.
    bool wait_for_subscriptions(std::size_t count, std::chrono::milliseconds timeout) const {
        return core_->wait_for_subscriptions(count, timeout);
    }
    // Waits until every matched subscription has acknowledged what was published; false on
    // time-out.
    bool wait_for_all_acked(std::chrono::milliseconds timeout) const {
        return core_->wait_for_all_acked(timeout);
    }
    const std::string& get_topic_name() const { return core_->topic(); }

private:
    std::shared_ptr<detail::WriterCore> core_;
};

// Destroying the subscription (also from inside its own callback) ends its deliveries.
template <class M>
class Subscription {
public:
    using SharedPtr = std::shared_ptr<Subscription<M>>;

    explicit Subscription(std::shared_ptr<detail::ReaderCore> core) : core_(std::move(core)) {}
    ~Subscription() { core_->close(); }
    Subscription(const Subscription&) = delete;
    Subscription& operator=(const Subscription&) = delete;

    // Publishers on the topic that this subscription has matched so far.
    std::size_t get_publisher_count() const { return core_->publisher_count(); }
    const std::string& get_topic_name() const { return core_->topic(); }

    // Called on a DDS thread, with the count of new messages, as messages arrive and before they
    // are taken: it must return quickly and must not call into rosdds. Lets an event loop that
    // is not a spin wake when there is something to spin for.
    void set_on_new_message_callback(std::function<void(std::size_t)> callback) {
        core_->set_on_new_message(std::move(callback));
    }
    void clear_on_new_message_callback() { core_->set_on_new_message(nullptr); }

    // Samples that arrived but whose bytes do not hold a whole message (cut short, or not plain
    // CDR) are dropped: the callback never sees them, and the next whole message still comes.
    // Messages for which the callback threw DropMessage are counted here too.
    std::uint64_t get_dropped_count() const { return core_->dropped_count(); }
    // Called on the spinning thread with the reason of each drop; without one, drops go to
    // standard error with the program's name (the first at once, then at most one line a
    // second with their count).
    void set_on_dropped_callback(std::function<void(const std::string& reason)> callback) {
        core_->set_on_dropped(std::move(callback));
    }

private:
    std::shared_ptr<detail::ReaderCore> core_;
};

// A named participant in the ROS 2 graph. QoS of its publishers and subscriptions is that of
// rclcpp's default profile: reliable, volatile, keep last `depth`. Subscriptions also match
// publishers of the sensor profile that were made reliable.
class Node {
public:
    using SharedPtr = std::shared_ptr<Node>;

    // Throws Error when init() has not been called or DDS cannot start.
    explicit Node(const std::string& name) : core_(detail::make_node_core(name)) {}

    const std::string& get_name() const { return detail::node_name(*core_); }

    template <class M>
    typename Publisher<M>::SharedPtr create_publisher(const std::string& topic, std::size_t depth) {
        return std::make_shared<Publisher<M>>(
            std::make_shared<detail::WriterCore>(core_, detail::type_support<M>(), topic, depth));
    }

    template <class M, class Callback>
    typename Subscription<M>::SharedPtr create_subscription(const std::string& topic,
                                                            std::size_t depth,
                                                            Callback&& callback) {
        detail::ReaderCore::Deliver deliver;
        if constexpr (std::is_invocable_v<Callback&, std::shared_ptr<const M>>) {
            deliver = [cb = std::forward<Callback>(callback)](std::shared_ptr<void> msg) mutable {
                cb(std::shared_ptr<const M>(std::static_pointer_cast<M>(msg)));
            };
        } else {
            static_assert(std::is_invocable_v<Callback&, const M&>,
                          "a subscription callback takes const M& or std::shared_ptr<const M>");
            deliver = [cb = std::forward<Callback>(callback)](std::shared_ptr<void> msg) mutable {
                cb(*std::static_pointer_cast<const M>(msg));
            };
        }
        auto core = std::make_shared<detail::ReaderCore>(core_, detail::type_support<M>(), topic,
                                                         depth, std::move(deliver));
        detail::register_reader(*core_, core);
        return std::make_shared<Subscription<M>>(std::move(core));
    }

    // Current time of the system clock as a message stamp.
    static builtin_interfaces::msg::Time now();

    const std::shared_ptr<detail::NodeCore>& core() const { return core_; }

private:
    std::shared_ptr<detail::NodeCore> core_;
};

// Runs the node's callbacks on this thread until shutdown(). A callback's exception ends the
// spin and is rethrown here. Throws Error when the node is already spinning on another thread
// or init() has not been called.
inline void spin(Node& node) { detail::spin(node.core(), false); }
inline void spin(const std::shared_ptr<Node>& node) { spin(*node); }

// Runs the callbacks of the messages that are waiting now, then returns.
inline void spin_some(Node& node) { detail::spin(node.core(), true); }
inline void spin_some(const std::shared_ptr<Node>& node) { spin_some(*node); }

}  // namespace rosdds
