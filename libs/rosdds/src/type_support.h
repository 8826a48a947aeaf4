#pragma once

// What the library knows of one message type on the DDS side.

#include <rosdds/rosdds.h>

#include <dds/dds.h>

#include <memory>

namespace rosdds {
namespace detail {

struct TypeSupport {
    const char* ros_name;  // "std_msgs/msg/String"
    const dds_topic_descriptor_t* descriptor;
    // Writes one C++ message; the DDS return code.
    dds_return_t (*write)(dds_entity_t writer, const void* msg);
    // Takes one sample: > 0 when one was taken (`msg` null for a sample without data),
    // 0 when none waits, < 0 on failure.
    dds_return_t (*take)(dds_entity_t reader, std::shared_ptr<void>* msg);
};

}  // namespace detail
}  // namespace rosdds
