#pragma once

// Message values as the command line takes them, as the ROS 2 command line does: YAML in flow
// style ("{linear: {x: 0.1}, angular: {z: 0.5}}") or block style ("data: 0,0.085"), read by
// yaml-cpp into the plain tree below.

#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace rosdds_topic {

struct YamlValue {
    enum class Kind { Null, Scalar, Map, List };
    Kind kind = Kind::Null;
    std::string text;     // Scalar
    bool quoted = false;  // Scalar written in quotes
    std::vector<std::pair<std::string, YamlValue>> map;
    std::vector<YamlValue> list;
};

class YamlError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Throws YamlError naming the place that could not be read.
YamlValue parse_yaml(const std::string& text);

// The scalar as YAML writes it: plain where that reads back as the same string, else quoted.
std::string yaml_string(const std::string& s);
// A double as YAML writes it: shortest round-trip text, .inf, -.inf, .nan.
std::string yaml_float(double d);

}  // namespace rosdds_topic
