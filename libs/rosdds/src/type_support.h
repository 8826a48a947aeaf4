#pragma once

// What the library knows of one message type on the DDS side.

#include <rosdds/rosdds.h>

#include <dds/dds.h>

#include <memory>
#include <string>

namespace rosdds {
namespace detail {

// What a take gave: the message, or why the sample was dropped (its bytes do not hold a whole
// message); neither for a sample without data.
struct Taken {
    std::shared_ptr<void> msg;
    std::string dropped;
};

struct TypeSupport {
    const char* ros_name;  // "std_msgs/msg/String"
    const dds_topic_descriptor_t* descriptor;
    // Writes one C++ message; the DDS return code.
    dds_return_t (*write)(dds_entity_t writer, const void* msg);
    // Takes one sample from a reader of the raw type (raw_sertype.h) and decodes it: > 0 when
    // one was taken, 0 when none waits, < 0 on failure.
    dds_return_t (*take)(dds_entity_t reader, Taken& taken);
};

}  // namespace detail
}  // namespace rosdds
