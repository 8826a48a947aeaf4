/*
 * Validates ROS topic and node names, and maps a topic to its DDS name. A relative topic is made
 * absolute with a leading slash, checked part by part, and prefixed with "rt", so "chatter" and
 * "/chatter" both become "rt/chatter".
 */
#include "names.h"

#include <rosdds/rosdds.h>

#include <cctype>

namespace rosdds {
namespace {

bool name_char(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }
bool digit(char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }

}  // namespace

std::string dds_topic_name(const std::string& ros_topic) {
    auto fail = [&](const std::string& why) {
        return Error("invalid topic name \"" + ros_topic + "\": " + why);
    };
    if (ros_topic.empty()) throw fail("it is empty");
    if (ros_topic[0] == '~') throw fail("private names (~) are not supported; use /name");
    std::string absolute = ros_topic[0] == '/' ? ros_topic : "/" + ros_topic;
    if (absolute.size() == 1) throw fail("it names no topic");
    if (absolute.back() == '/') throw fail("it must not end with /");
    for (std::size_t i = 1; i < absolute.size(); ++i) {
        char c = absolute[i];
        if (c == '/') {
            // Each slash is checked against the character before it; since index 0 is the leading
            // slash, "//a" already fails at index 1.
            if (absolute[i - 1] == '/') throw fail("it must not contain //");
        } else if (!name_char(c)) {
            throw fail(std::string("the character '") + c +
                       "' is not allowed (letters, digits, _ and / only)");
        } else if (absolute[i - 1] == '/' && digit(c)) {
            throw fail("a part of the name must not start with a digit");
        }
    }
    return "rt" + absolute;
}

namespace detail {

void check_node_name(const std::string& name) {
    auto fail = [&](const std::string& why) {
        return Error("invalid node name \"" + name + "\": " + why);
    };
    if (name.empty()) throw fail("it is empty");
    // Node names have no slashes, so only the first character is checked for a digit.
    if (digit(name[0])) throw fail("it must not start with a digit");
    for (char c : name)
        if (!name_char(c)) throw fail("only letters, digits and _ are allowed");
}

}  // namespace detail
}  // namespace rosdds
