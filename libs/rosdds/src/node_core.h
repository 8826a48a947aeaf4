#pragma once

// The DDS side of a node: its participant, its graph entry and the subscriptions that its spin
// serves.

#include "domain.h"
#include "graph.h"

#include <rosdds/rosdds.h>

#include <dds/dds.h>

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace rosdds {
namespace detail {

class NodeCore {
public:
    NodeCore() = default;
    ~NodeCore();
    NodeCore(const NodeCore&) = delete;
    NodeCore& operator=(const NodeCore&) = delete;

    void forget_reader(dds_entity_t condition);

    std::string name;
    std::shared_ptr<Domain> domain;  // outlives the participant
    dds_entity_t participant = 0;
    std::unique_ptr<GraphEntry> graph;
    dds_entity_t changed = 0;  // set when a subscription comes or goes

    std::mutex mutex;                                // guards readers, generation and topic_types
    std::map<std::string, std::string> topic_types;  // DDS topic name -> ROS type name
    std::map<dds_entity_t, std::weak_ptr<ReaderCore>> readers;  // by read condition
    std::uint64_t generation = 0;

    std::atomic<bool> spinning{false};
};

}  // namespace detail
}  // namespace rosdds
