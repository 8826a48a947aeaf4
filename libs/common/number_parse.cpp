#include "common/number_parse.h"

#include <charconv>
#include <system_error>

namespace common {

namespace {

bool digit(char c) { return c >= '0' && c <= '9'; }

// The text with a leading "+" dropped (from_chars takes only "-"); empty when nothing is
// left or a sign stands alone or doubled.
std::string number_core(const std::string& text) {
    std::string core = text;
    if (!core.empty() && core[0] == '+') {
        core.erase(0, 1);
        if (!core.empty() && (core[0] == '-' || core[0] == '+')) return {};
    }
    return core;
}

// Digits with an optional point (at least one digit), then an optional exponent.
bool decimal_form(const std::string& core) {
    std::size_t i = core[0] == '-' ? 1 : 0;
    std::size_t digits = 0;
    while (i < core.size() && digit(core[i])) ++i, ++digits;
    if (i < core.size() && core[i] == '.') {
        ++i;
        while (i < core.size() && digit(core[i])) ++i, ++digits;
    }
    if (digits == 0) return false;
    if (i < core.size() && (core[i] == 'e' || core[i] == 'E')) {
        ++i;
        if (i < core.size() && (core[i] == '+' || core[i] == '-')) ++i;
        std::size_t exponent_digits = 0;
        while (i < core.size() && digit(core[i])) ++i, ++exponent_digits;
        if (exponent_digits == 0) return false;
    }
    return i == core.size();
}

}  // namespace

std::optional<double> parse_real(const std::string& text) {
    const std::string core = number_core(text);
    if (core.empty() || !decimal_form(core)) return std::nullopt;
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

}  // namespace common
