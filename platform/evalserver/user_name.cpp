/*
 * Checks a user name in a fixed order (empty, length, dot names, then each byte) and returns the
 * first problem found.
 */
#include "user_name.h"

namespace evalserver {

std::string user_name_problem(const std::string& name) {
    constexpr std::size_t max_bytes = 128;
    if (name.empty()) return "the user name is empty";
    if (name.size() > max_bytes) return "the user name is longer than 128 bytes";
    if (name == "." || name == "..") return "the user name \"" + name + "\" is not allowed";
    // Only bytes below 0x20 and 0x7f are refused, so bytes from 0x80 up pass and UTF-8 names are
    // allowed.
    for (const char c : name) {
        const auto u = static_cast<unsigned char>(c);
        if (c == '/' || c == '\\') return "the user name holds a path separator";
        if (u < 0x20 || u == 0x7f) return "the user name holds a control character";
    }
    return {};
}

}  // namespace evalserver
