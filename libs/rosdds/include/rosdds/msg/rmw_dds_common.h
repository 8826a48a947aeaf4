#pragma once

// rmw_dds_common messages: the ROS 2 graph information, with the fields and order of their
// ROS 2 definitions.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace rmw_dds_common {
namespace msg {

// A DDS entity's GUID (16 bytes), zero-padded.
struct Gid {
    using SharedPtr = std::shared_ptr<Gid>;
    using ConstSharedPtr = std::shared_ptr<const Gid>;
    std::array<std::uint8_t, 24> data{};
};

struct NodeEntitiesInfo {
    using SharedPtr = std::shared_ptr<NodeEntitiesInfo>;
    using ConstSharedPtr = std::shared_ptr<const NodeEntitiesInfo>;
    std::string node_namespace;  // at most 256 characters
    std::string node_name;       // at most 256 characters
    std::vector<Gid> reader_gid_seq;
    std::vector<Gid> writer_gid_seq;
};

struct ParticipantEntitiesInfo {
    using SharedPtr = std::shared_ptr<ParticipantEntitiesInfo>;
    using ConstSharedPtr = std::shared_ptr<const ParticipantEntitiesInfo>;
    Gid gid;
    std::vector<NodeEntitiesInfo> node_entities_info_seq;
};

}  // namespace msg
}  // namespace rmw_dds_common
