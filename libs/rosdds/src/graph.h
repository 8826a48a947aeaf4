#pragma once

// A node's entry in the ROS 2 graph: what its participant publishes on "ros_discovery_info",
// so that the ROS 2 tools list the node and name it as the owner of its endpoints.

#include <rosdds/rosdds.h>

#include <dds/dds.h>

#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace rosdds {
namespace detail {

struct TypeSupport;

// The DDS topic of the graph (no "rt" prefix: it is not a ROS topic).
constexpr const char* kGraphTopic = "ros_discovery_info";

// True for the graph topic ("ros_discovery_info" or "/ros_discovery_info") with the graph's
// message type: such endpoints use the graph topic's DDS name and QoS.
bool is_graph_topic(const TypeSupport& type, const std::string& ros_topic);

// The GID that ROS 2 gives a DDS entity: its 16-byte GUID, zero-padded. Throws Error.
rmw_dds_common::msg::Gid entity_gid(dds_entity_t entity);

class GraphEntry {
public:
    // Publishes the participant's entry with the node and no endpoints. Throws Error.
    GraphEntry(dds_entity_t participant, const std::string& node_name);
    GraphEntry(const GraphEntry&) = delete;
    GraphEntry& operator=(const GraphEntry&) = delete;

    enum class Endpoint { Reader, Writer };
    // Adds a reader or writer of the node and publishes the entry. Throws Error.
    void add(Endpoint kind, dds_entity_t entity);
    // Takes it out again and publishes the entry; a failure goes to standard error.
    void remove(Endpoint kind, dds_entity_t entity) noexcept;

private:
    using Gids = std::vector<std::pair<dds_entity_t, rmw_dds_common::msg::Gid>>;
    void publish();  // with mutex_ held

    std::mutex mutex_;
    rmw_dds_common::msg::Gid participant_gid_;
    std::string node_name_;
    Gids readers_, writers_;
    dds_entity_t topic_ = 0;
    dds_entity_t writer_ = 0;
};

}  // namespace detail
}  // namespace rosdds
