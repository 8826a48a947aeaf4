/*
 * Reads a plug-in's <ros> namespace and remapping rules and resolves topic names with them. The
 * first matching remap is applied first; then absolute names stay as they are, "~/" names go under
 * the namespace and node name, and others go under the namespace alone.
 */
#include "ros_names.h"

namespace sim {

static std::string trimmed(std::string t) {
    t.erase(0, t.find_first_not_of(" \t\r\n"));
    // For an all-whitespace string the first erase empties it, and npos + 1 wraps to 0, so this
    // erase does nothing.
    t.erase(t.find_last_not_of(" \t\r\n") + 1);
    return t;
}

RosParams read_ros_params(const pugi::xml_node& plugin) {
    RosParams out;
    const pugi::xml_node ros = plugin.child("ros");
    if (!ros) return out;
    const std::string ns = trimmed(ros.child("namespace").text().get());
    if (!ns.empty()) out.ns = ns;
    for (pugi::xml_node r : ros.children("remapping")) {
        std::string rule = trimmed(r.text().get());
        // Entries starting with "--ros-args", and entries without ":=", are not remap rules and
        // are skipped.
        if (rule.rfind("--ros-args", 0) == 0) continue;
        const size_t at = rule.find(":=");
        if (at == std::string::npos) continue;
        out.remaps.emplace_back(trimmed(rule.substr(0, at)), trimmed(rule.substr(at + 2)));
    }
    return out;
}

static std::string join(const std::string& a, const std::string& b) {
    std::string left = a;
    while (!left.empty() && left.back() == '/') left.pop_back();
    return left + "/" + b;
}

std::string resolve_topic(const RosParams& ros, const std::string& node_name,
                          const std::string& name) {
    std::string n = name;
    for (const auto& [from, to] : ros.remaps) {
        if (from == n) {
            n = to;
            break;
        }
    }
    std::string ns = ros.ns;
    if (ns.empty() || ns[0] != '/') ns = "/" + ns;
    if (!n.empty() && n[0] == '/') return n;
    // Namespace "robot1", node "laser" and "~/out" give "/robot1/laser/out"; join drops trailing
    // slashes, so namespace "/" with "cmd_vel" gives "/cmd_vel".
    if (n.rfind("~/", 0) == 0) return join(join(ns, node_name), n.substr(2));
    return join(ns, n);
}

}  // namespace sim
