#include "number_parse.h"

#include <charconv>
#include <system_error>

namespace contest {

namespace {

// The text without surrounding blanks and with a leading "+" dropped (from_chars takes
// only "-"); empty when nothing is left or a sign stands alone or doubled.
std::string number_core(const std::string& text) {
    const char* blanks = " \t\n\r\f\v";
    const auto first = text.find_first_not_of(blanks);
    if (first == std::string::npos) return {};
    const auto last = text.find_last_not_of(blanks);
    std::string core = text.substr(first, last - first + 1);
    if (core[0] == '+') {
        core.erase(0, 1);
        if (!core.empty() && (core[0] == '-' || core[0] == '+')) return {};
    }
    return core;
}

}  // namespace

std::optional<double> parse_real(const std::string& text) {
    const std::string core = number_core(text);
    if (core.empty()) return std::nullopt;
    double value = 0;
    const char* end = core.data() + core.size();
    const auto res = std::from_chars(core.data(), end, value, std::chars_format::general);
    if (res.ec != std::errc() || res.ptr != end) return std::nullopt;
    return value;
}

std::optional<int> parse_whole(const std::string& text) {
    const std::string core = number_core(text);
    if (core.empty()) return std::nullopt;
    int value = 0;
    const char* end = core.data() + core.size();
    const auto res = std::from_chars(core.data(), end, value, 10);
    if (res.ec != std::errc() || res.ptr != end) return std::nullopt;
    return value;
}

}  // namespace contest
