/*
 * Keeps one node's entry in the ROS 2 graph: a writer on the graph topic, plus lists of the node's
 * reader and writer GIDs. After each change the lists are republished whole, as one
 * ParticipantEntitiesInfo sample. The constructor publishes the empty entry, and add and remove
 * edit a list under the mutex and then publish again, so each sample holds the full current set
 * rather than a change.
 */
#include "graph.h"

#include "qos.h"
#include "type_support.h"

#include <cstring>
#include <iostream>

namespace rosdds {
namespace detail {

bool is_graph_topic(const TypeSupport& type, const std::string& ros_topic) {
    // The type support is compared by address, so only the one object that type_support returns
    // for ParticipantEntitiesInfo matches.
    return &type == &type_support<rmw_dds_common::msg::ParticipantEntitiesInfo>() &&
           (ros_topic == kGraphTopic || ros_topic == std::string("/") + kGraphTopic);
}

rmw_dds_common::msg::Gid entity_gid(dds_entity_t entity) {
    dds_guid_t guid;
    dds_return_t rc = dds_get_guid(entity, &guid);
    if (rc < 0)
        throw Error(std::string("cannot read the GUID of a DDS entity: ") + dds_strretcode(rc));
    rmw_dds_common::msg::Gid gid;
    static_assert(sizeof guid.v <= sizeof gid.data, "a GID holds a GUID");
    // Only the GUID's bytes are copied to the front of gid.data; any bytes after them stay as the
    // Gid was constructed.
    std::memcpy(gid.data.data(), guid.v, sizeof guid.v);
    return gid;
}

GraphEntry::GraphEntry(dds_entity_t participant, const std::string& node_name)
    : participant_gid_(entity_gid(participant)), node_name_(node_name) {
    const TypeSupport& type = type_support<rmw_dds_common::msg::ParticipantEntitiesInfo>();
    topic_ = dds_create_topic(participant, type.descriptor, kGraphTopic, nullptr, nullptr);
    if (topic_ < 0)
        throw Error("cannot make the graph topic of node " + node_name + ": " +
                    dds_strretcode(topic_));
    Qos qos(1, Qos::Kind::GraphWriter);
    writer_ = dds_create_writer(participant, topic_, qos.get(), nullptr);
    if (writer_ < 0)
        throw Error("cannot make the graph writer of node " + node_name + ": " +
                    dds_strretcode(writer_));
    // publish() expects the mutex to be held, so it is taken even here.
    std::lock_guard<std::mutex> lock(mutex_);
    publish();
}

void GraphEntry::add(Endpoint kind, dds_entity_t entity) {
    rmw_dds_common::msg::Gid gid = entity_gid(entity);
    std::lock_guard<std::mutex> lock(mutex_);
    Gids& list = kind == Endpoint::Reader ? readers_ : writers_;
    list.emplace_back(entity, gid);
    try {
        publish();
    } catch (const Error&) {
        // A failed publish takes the new endpoint back out, so the lists hold only endpoints whose
        // entry was published.
        list.pop_back();
        throw;
    }
}

void GraphEntry::remove(Endpoint kind, dds_entity_t entity) noexcept {
    std::lock_guard<std::mutex> lock(mutex_);
    Gids& list = kind == Endpoint::Reader ? readers_ : writers_;
    for (auto it = list.begin(); it != list.end(); ++it) {
        // Only the first entry for the entity is erased; an entity not in the list changes nothing
        // and publishes nothing.
        if (it->first != entity) continue;
        list.erase(it);
        try {
            publish();
        } catch (const Error& e) {
            std::cerr << "rosdds: " << e.what() << std::endl;
        }
        return;
    }
}

void GraphEntry::publish() {
    rmw_dds_common::msg::NodeEntitiesInfo node;
    // Every node is published in the root namespace.
    node.node_namespace = "/";
    node.node_name = node_name_;
    for (const auto& entry : readers_) node.reader_gid_seq.push_back(entry.second);
    for (const auto& entry : writers_) node.writer_gid_seq.push_back(entry.second);
    rmw_dds_common::msg::ParticipantEntitiesInfo info;
    info.gid = participant_gid_;
    info.node_entities_info_seq.push_back(std::move(node));
    const TypeSupport& type = type_support<rmw_dds_common::msg::ParticipantEntitiesInfo>();
    dds_return_t rc = type.write(writer_, &info);
    if (rc < 0)
        throw Error("cannot publish the graph entry of node " + node_name_ + ": " +
                    dds_strretcode(rc));
}

}  // namespace detail
}  // namespace rosdds
