#include "common/number_parse.h"

#include <locale.h>
#include <charconv>
#include <cmath>
#include <cstdlib>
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

// The nearest double to a decimal text that from_chars found out of range: a value that
// underflows rounds to a subnormal or to a zero of its sign; one too large is infinite.
// Read in the "C" locale, whatever the program's locale says the decimal point is.
double nearest_double(const std::string& core) {
    static const locale_t c_locale = newlocale(LC_ALL_MASK, "C", locale_t(0));
    if (!c_locale) return HUGE_VAL;
    return strtod_l(core.c_str(), nullptr, c_locale);
}

}  // namespace

std::optional<double> parse_real(const std::string& text) {
    const std::string core = number_core(text);
    if (core.empty()) return std::nullopt;
    double value = 0;
    const char* end = core.data() + core.size();
    // Decimal digits with an optional point and exponent; "inf" and "nan" are no numbers.
    const auto res = std::from_chars(core.data(), end, value, std::chars_format::general);
    if (res.ptr != end) return std::nullopt;
    if (res.ec == std::errc::result_out_of_range) {
        value = nearest_double(core);
    } else if (res.ec != std::errc()) {
        return std::nullopt;
    }
    if (!std::isfinite(value)) return std::nullopt;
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
