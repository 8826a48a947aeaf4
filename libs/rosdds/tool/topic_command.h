#pragma once

// The two commands of the topic tool, for every message type.

#include <cstddef>
#include <iosfwd>
#include <string>
#include <vector>

namespace rosdds_topic {

struct PubOptions {
    std::string topic;
    std::string values = "{}";
    double rate_hz = 1.0;
    long times = 0;      // 0: until interrupted
    long wait_for = -1;  // matching subscriptions to wait for; -1: 1 when times > 0, else 0
    std::size_t depth = 10;
};

struct EchoOptions {
    std::string topic;
    long count = 0;  // 0: until interrupted
    bool no_arr = false;
    std::size_t depth = 10;
};

struct TopicType {
    const char* name;  // "std_msgs/msg/String"
    int (*pub)(const PubOptions&, std::ostream& out);
    int (*echo)(const EchoOptions&, std::ostream& out);
};

// The type named "pkg/msg/Name" or "pkg/Name"; null when there is none.
const TopicType* find_type(const std::string& name);
const std::vector<TopicType>& topic_types();

}  // namespace rosdds_topic
