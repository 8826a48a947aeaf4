// Nodes, publishers and subscriptions: each owns its DDS entities.

#include "context.h"
#include "names.h"
#include "node_core.h"
#include "qos.h"
#include "raw_sertype.h"
#include "rosdds/drop_report.h"
#include "type_support.h"

#include <cerrno>
#include <chrono>
#include <iostream>
#include <string>
#include <thread>

namespace rosdds {
namespace detail {
namespace {

std::string dds_error(dds_return_t rc) { return dds_strretcode(rc); }

// Readers take the topic's raw type: their samples are decoded here (see TypeSupport::take).
enum class Side { Writer, Reader };

// The topic's ROS type is recorded in the node before DDS is asked, so a second use of a name with
// another type fails with a clear message. The record stays even if the DDS topic then cannot be
// made.
dds_entity_t make_topic(NodeCore& node, const TypeSupport& type, const std::string& topic,
                        Side side) {
    std::string name = is_graph_topic(type, topic) ? kGraphTopic : dds_topic_name(topic);
    {
        std::lock_guard<std::mutex> lock(node.mutex);
        // emplace keeps an existing entry, so used is the type first registered under this DDS
        // name.
        auto used = node.topic_types.emplace(name, type.ros_name).first->second;
        if (used != type.ros_name)
            throw Error("topic " + topic + " is already used with type " + used + " in node " +
                        node.name + "; it cannot also carry " + type.ros_name);
    }
    dds_entity_t t =
        side == Side::Reader
            ? create_raw_topic(node.participant, name.c_str(), type.descriptor->m_typename)
            : dds_create_topic(node.participant, type.descriptor, name.c_str(), nullptr, nullptr);
    if (t < 0)
        throw Error("cannot make topic " + topic + " of type " + type.ros_name + " (" +
                    dds_error(t) + "): is the topic already used with another type?");
    return t;
}

void check_depth(const std::string& topic, std::size_t depth) {
    // Zero, and any depth above 100000, throw before any DDS entity is made.
    if (depth < 1 || depth > 100000)
        throw Error("queue depth " + std::to_string(depth) + " for topic " + topic +
                    " is out of range 1 to 100000");
}

// The QoS of rclcpp's default profile, or that of the graph for the graph topic.
Qos::Kind qos_kind(const TypeSupport& type, const std::string& topic, Qos::Kind graph_kind) {
    return is_graph_topic(type, topic) ? graph_kind : Qos::Kind::Topic;
}

// Enters a new reader or writer in the node's graph entry; on failure deletes it and its topic.
void announce(NodeCore& node, GraphEntry::Endpoint kind, dds_entity_t entity, dds_entity_t topic) {
    // On failure the caller's new entity and its topic are deleted here, because the caller is a
    // constructor whose destructor will not run.
    try {
        node.graph->add(kind, entity);
    } catch (const Error&) {
        dds_delete(entity);
        dds_delete(topic);
        throw;
    }
}

// A line of the dropped-sample report, on standard error with the program's name.
void write_drop_line(const std::optional<std::string>& line) {
    // An empty optional writes nothing.
    if (line) std::cerr << program_invocation_short_name << ": " << *line << std::endl;
}

}  // namespace

NodeCore::~NodeCore() {
    // Negative values are error codes from a failed creation and are not deleted.
    if (participant > 0) dds_delete(participant);
}

std::shared_ptr<NodeCore> make_node_core(const std::string& name) {
    check_node_name(name);
    require_ok("cannot make node " + name);
    auto node = std::make_shared<NodeCore>();
    node->name = name;
    // The domain is acquired before the participant is created, so the participant joins the
    // domain made with these settings. node->domain keeps it alive with the node, and a null
    // result means the participant joins the domain this process already runs.
    node->domain = acquire_domain(domain_id());
    // User data as ROS 2 sets it: the security enclave, here always the root.
    static const char kUserData[] = "enclave=/;";
    dds_qos_t* qos = dds_create_qos();
    // sizeof - 1 leaves out the terminating NUL.
    dds_qset_userdata(qos, kUserData, sizeof kUserData - 1);
    node->participant = dds_create_participant(domain_id(), qos, nullptr);
    dds_delete_qos(qos);
    if (node->participant < 0)
        throw Error("cannot start DDS for node " + name + " on domain " +
                    std::to_string(domain_id()) + " (" + dds_error(node->participant) +
                    "): check CYCLONEDDS_URI and the network interfaces");
    // This guard condition is raised by register_reader and forget_reader whenever the node's
    // reader set changes.
    node->changed = dds_create_guardcondition(node->participant);
    if (node->changed < 0)
        throw Error("cannot make node " + name + ": " + dds_error(node->changed));
    // The graph entry is made last and publishes the node at once; if it throws, the local
    // shared_ptr's destruction deletes the participant.
    node->graph = std::make_unique<GraphEntry>(node->participant, name);
    return node;
}

const std::string& node_name(const NodeCore& node) { return node.name; }

void register_reader(NodeCore& node, const std::shared_ptr<ReaderCore>& reader) {
    std::lock_guard<std::mutex> lock(node.mutex);
    // Readers are keyed by their read condition. generation and the raised guard condition tell
    // whoever waits on the node that the set changed.
    node.readers[reader->condition()] = reader;
    ++node.generation;
    dds_set_guardcondition(node.changed, true);
}

void NodeCore::forget_reader(dds_entity_t condition) {
    std::lock_guard<std::mutex> lock(mutex);
    auto it = readers.find(condition);
    // Only an expired entry is erased, so a live reader found under that condition is kept;
    // generation is bumped either way.
    if (it != readers.end() && it->second.expired()) readers.erase(it);
    ++generation;
    dds_set_guardcondition(changed, true);
}

WriterCore::WriterCore(std::shared_ptr<NodeCore> node, const TypeSupport& type,
                       const std::string& topic, std::size_t depth)
    : node_(std::move(node)), type_(type), topic_(topic) {
    check_depth(topic, depth);
    topic_entity_ = make_topic(*node_, type_, topic_, Side::Writer);
    Qos qos(depth, qos_kind(type_, topic_, Qos::Kind::GraphWriter));
    writer_ = dds_create_writer(node_->participant, topic_entity_, qos.get(), nullptr);
    // The topic is deleted by hand because a throwing constructor runs no destructor.
    if (writer_ < 0) {
        dds_delete(topic_entity_);
        throw Error("cannot make publisher on " + topic_ + ": " + dds_error(writer_));
    }
    announce(*node_, GraphEntry::Endpoint::Writer, writer_, topic_entity_);
}

WriterCore::~WriterCore() {
    // The writer leaves the graph entry before it is deleted, so the published entry never lists a
    // deleted writer.
    node_->graph->remove(GraphEntry::Endpoint::Writer, writer_);
    dds_delete(writer_);
    dds_delete(topic_entity_);
}

void WriterCore::write(const void* msg) const {
    dds_return_t rc = type_.write(writer_, msg);
    if (rc < 0) throw Error("cannot publish on " + topic_ + ": " + dds_error(rc));
}

std::size_t WriterCore::subscription_count() const {
    dds_publication_matched_status_t status;
    // A failed status query counts as no subscriptions.
    if (dds_get_publication_matched_status(writer_, &status) < 0) return 0;
    return status.current_count;
}

// Polls every 5 ms; the count is checked before the deadline, so a zero timeout still succeeds
// when enough subscriptions are already matched.
bool WriterCore::wait_for_subscriptions(std::size_t count,
                                        std::chrono::milliseconds timeout) const {
    auto end = std::chrono::steady_clock::now() + timeout;
    while (subscription_count() < count) {
        if (std::chrono::steady_clock::now() >= end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

bool WriterCore::wait_for_all_acked(std::chrono::milliseconds timeout) const {
    // Any return other than OK, timeout included, gives false.
    return dds_wait_for_acks(writer_, DDS_MSECS(timeout.count())) == DDS_RETCODE_OK;
}

ReaderCore::ReaderCore(std::shared_ptr<NodeCore> node, const TypeSupport& type,
                       const std::string& topic, std::size_t depth, Deliver deliver)
    : node_(std::move(node)), type_(type), topic_(topic), deliver_(std::move(deliver)) {
    check_depth(topic, depth);
    topic_entity_ = make_topic(*node_, type_, topic_, Side::Reader);
    Qos qos(depth, qos_kind(type_, topic_, Qos::Kind::GraphReader));
    reader_ = dds_create_reader(node_->participant, topic_entity_, qos.get(), nullptr);
    if (reader_ < 0) {
        dds_delete(topic_entity_);
        throw Error("cannot make subscription on " + topic_ + ": " + dds_error(reader_));
    }
    // DDS_ANY_STATE makes the condition trigger on any sample in the reader, read or not.
    condition_ = dds_create_readcondition(reader_, DDS_ANY_STATE);
    if (condition_ < 0) {
        dds_delete(reader_);
        dds_delete(topic_entity_);
        throw Error("cannot make subscription on " + topic_ + ": " + dds_error(condition_));
    }
    announce(*node_, GraphEntry::Endpoint::Reader, reader_, topic_entity_);
}

ReaderCore::~ReaderCore() {
    // Held drops are reported first. Then close(), which may already have run, takes the reader
    // out of the graph and deletes it, and the node forgets the condition last.
    report_held_drops();
    close();
    dds_delete(topic_entity_);
    node_->forget_reader(condition_);
}

void ReaderCore::close() {
    // exchange lets only the first caller, on any thread, remove and delete the reader.
    if (closed_.exchange(true)) return;
    node_->graph->remove(GraphEntry::Endpoint::Reader, reader_);
    dds_delete(reader_);  // and its read condition
}

bool ReaderCore::deliver_waiting(const std::function<bool()>& keep_going) {
    bool any = false;
    // Takes one sample at a time until take yields nothing, keep_going returns false or the reader
    // is closed. It returns whether anything was taken, including samples that were then dropped.
    while (!closed_ && keep_going()) {
        Taken taken;
        dds_return_t n = type_.take(reader_, taken);
        // An error after close() comes from the deleted reader and ends the loop without throwing.
        if (n < 0 && closed_) break;
        if (n < 0) throw Error("cannot take a message from " + topic_ + ": " + dds_error(n));
        if (n == 0) break;
        any = true;
        // A sample that could not be decoded has no msg and a reason in dropped; one with neither
        // is counted as taken but goes nowhere.
        if (taken.msg) {
            try {
                deliver_(std::move(taken.msg));
            } catch (const DropMessage& e) {
                dropped(e.what());
            }
        } else if (!taken.dropped.empty())
            dropped("not a whole " + std::string(type_.ros_name) + ": " + taken.dropped);
    }
    return any;
}

void ReaderCore::dropped(const std::string& reason) {
    ++dropped_;
    // The callback is copied under the lock and called after the lock is released. Without a
    // callback, the drop goes to the rate-limited report, which is made on first use.
    std::function<void(const std::string&)> callback;
    {
        std::lock_guard<std::mutex> lock(on_dropped_mutex_);
        callback = on_dropped_;
        if (!callback) {
            if (!drop_report_) drop_report_.emplace(topic_);
            write_drop_line(drop_report_->drop(reason));
            return;
        }
    }
    callback(reason);
}

void ReaderCore::report_due_drops(DropReport::Clock::time_point now) {
    std::lock_guard<std::mutex> lock(on_dropped_mutex_);
    // A line is written only when drops are held and the report's interval has passed.
    if (drop_report_) write_drop_line(drop_report_->due(now));
}

std::optional<DropReport::Clock::time_point> ReaderCore::drops_due_at() {
    std::lock_guard<std::mutex> lock(on_dropped_mutex_);
    return drop_report_ ? drop_report_->due_at() : std::nullopt;
}

void ReaderCore::report_held_drops() {
    std::lock_guard<std::mutex> lock(on_dropped_mutex_);
    if (drop_report_) write_drop_line(drop_report_->rest());
}

void ReaderCore::set_on_dropped(std::function<void(const std::string&)> callback) {
    std::lock_guard<std::mutex> lock(on_dropped_mutex_);
    on_dropped_ = std::move(callback);
}

void ReaderCore::set_on_new_message(std::function<void(std::size_t)> callback) {
    // Only the change from no callback to one installs the DDS listener; replacing an existing
    // callback just swaps it under on_new_mutex_.
    const bool first = [&] {
        std::lock_guard<std::mutex> lock(on_new_mutex_);
        const bool had = static_cast<bool>(on_new_);
        on_new_ = std::move(callback);
        return !had && on_new_;
    }();
    if (!first || closed_) return;
    // this is the listener argument that on_data_available casts back to the reader.
    dds_listener_t* listener = dds_create_listener(this);
    dds_lset_data_available(listener, &ReaderCore::on_data_available);
    const dds_return_t rc = dds_set_listener(reader_, listener);
    dds_delete_listener(listener);
    if (rc < 0) throw Error("cannot follow new messages on " + topic_ + ": " + dds_error(rc));
}

void ReaderCore::on_data_available(dds_entity_t, void* self) {
    auto* core = static_cast<ReaderCore*>(self);
    std::lock_guard<std::mutex> lock(core->on_new_mutex_);
    // The mutex keeps the callback from being swapped while it runs; each data-available event
    // reports one new message.
    if (core->on_new_) core->on_new_(1);
}

std::size_t ReaderCore::publisher_count() const {
    dds_subscription_matched_status_t status;
    if (dds_get_subscription_matched_status(reader_, &status) < 0) return 0;
    return status.current_count;
}

}  // namespace detail

builtin_interfaces::msg::Time Node::now() {
    // Wall-clock time split into whole seconds and nanoseconds; for example, 1.5 s after the epoch
    // gives sec 1 and nanosec 500000000.
    auto since = std::chrono::system_clock::now().time_since_epoch();
    auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(since).count();
    builtin_interfaces::msg::Time t;
    t.sec = static_cast<std::int32_t>(ns / 1000000000);
    t.nanosec = static_cast<std::uint32_t>(ns % 1000000000);
    return t;
}

}  // namespace rosdds
