#pragma once

// A DDS type whose samples are the bytes that came, as they came: nothing of Cyclone's own
// decoding touches them, so a sample that does not hold a whole message reaches the reader as
// it is, to be checked and dropped there. Matches the writers of its type name, as ROS 2 types
// have no other type information.

#include <dds/dds.h>

#include <cstddef>
#include <cstdint>

struct ddsi_sertype;
struct ddsi_serdata;

namespace rosdds {
namespace detail {

// A topic of the raw type named `type_name` in `participant`; < 0 on failure. `type`, when
// given, is set to the topic's type, for raw_sample.
dds_entity_t create_raw_topic(dds_entity_t participant, const char* topic_name,
                              const char* type_name, const ddsi_sertype** type = nullptr);

// A sample of the raw type `type` holding a copy of `bytes` (the 4-byte encapsulation header
// first), for dds_writecdr; its reference goes with the write.
ddsi_serdata* raw_sample(const ddsi_sertype* type, const std::uint8_t* bytes, std::size_t size);

}  // namespace detail
}  // namespace rosdds
