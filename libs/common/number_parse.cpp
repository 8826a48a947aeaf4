#include "common/number_parse.h"

#include <charconv>
#include <cmath>
#include <system_error>

namespace common {

namespace {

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

}  // namespace

std::optional<double> parse_real(const std::string& text) {
    const std::string core = number_core(text);
    if (core.empty()) return std::nullopt;
    double value = 0;
    const char* end = core.data() + core.size();
    // Decimal digits with an optional point and exponent; "inf" and "nan" are no numbers.
    const auto res = std::from_chars(core.data(), end, value, std::chars_format::general);
    if (res.ec != std::errc() || res.ptr != end || !std::isfinite(value)) return std::nullopt;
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
