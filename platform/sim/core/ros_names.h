#pragma once

// Topic names of the ROS plug-ins as they resolve them: the <ros> block's namespace and
// remappings, names relative to the namespace, "~/" relative to the plug-in's node.

#include <pugixml.hpp>

#include <string>
#include <utility>
#include <vector>

namespace sim {

struct RosParams {
    std::string ns = "/";
    std::vector<std::pair<std::string, std::string>> remaps;  // from, to
};

RosParams read_ros_params(const pugi::xml_node& plugin);

std::string resolve_topic(const RosParams& ros, const std::string& node_name,
                          const std::string& name);

}  // namespace sim
