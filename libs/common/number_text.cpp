/*
 * Turns doubles and times into texts that ignore the C locale. shortest_text rebuilds to_chars'
 * shortest round-trip digits in scientific form into a positional text that always has a point,
 * keeping scientific form only for very small or very large values. fixed_text writes a fixed
 * count of decimals. ctime_text writes a local time in ctime's layout, without a newline.
 */
#include "common/number_text.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <system_error>

namespace common {

std::string shortest_text(double value) {
    if (std::isnan(value)) return "nan";
    if (std::isinf(value)) return value < 0 ? "-inf" : "inf";

    // Shortest round-trip digits in scientific form: d[.ddd]e±XX
    char buf[64];
    auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
    if (res.ec != std::errc()) throw std::runtime_error("shortest_text: cannot format number");
    std::string sci(buf, res.ptr);

    std::string sign;
    if (!sci.empty() && sci[0] == '-') {
        sign = "-";
        sci.erase(0, 1);
    }
    const auto epos = sci.find('e');
    std::string mantissa = sci.substr(0, epos);
    // Scientific output always holds an 'e', so epos is found; atoi reads its sign and digits,
    // e.g. "e-03" gives -3.
    const int exponent = std::atoi(sci.c_str() + epos + 1);
    std::string digits;
    for (char ch : mantissa)
        if (ch != '.') digits += ch;

    // Zero stays positional (to_chars gives "0e+00", which becomes "0.0"). Exponents below -4 or
    // from 16 up keep scientific form with at least two exponent digits: 1.5e-5 gives "1.5e-05",
    // 1e16 gives "1e+16".
    if (value != 0.0 && (exponent < -4 || exponent >= 16)) {
        std::string out = sign + digits.substr(0, 1);
        if (digits.size() > 1) out += "." + digits.substr(1);
        char ebuf[16];
        std::snprintf(ebuf, sizeof ebuf, "e%c%02d", exponent < 0 ? '-' : '+', std::abs(exponent));
        return out + ebuf;
    }

    // Positional form: place the point `exponent + 1` digits into the digit string.
    const int point = exponent + 1;
    std::string whole, frac;
    // Examples: 0.00125 has digits "125" and point -2, giving "0.00125"; 1500 has digits "15" and
    // point 4, giving "1500.0"; 12.375 has point 2, giving "12.375".
    if (point <= 0) {
        whole = "0";
        frac = std::string(static_cast<size_t>(-point), '0') + digits;
    } else if (static_cast<size_t>(point) >= digits.size()) {
        whole = digits + std::string(static_cast<size_t>(point) - digits.size(), '0');
        frac = "0";
    } else {
        whole = digits.substr(0, static_cast<size_t>(point));
        frac = digits.substr(static_cast<size_t>(point));
    }
    return sign + whole + "." + frac;
}

std::string fixed_text(double value, int decimals) {
    // Checked before nan and inf, so a negative count throws even for those.
    if (decimals < 0) throw std::invalid_argument("fixed_text: negative number of decimals");
    if (std::isnan(value)) return "nan";
    if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
    // to_chars ignores the C locale, which a QApplication sets from the user's.
    char buf[512];
    // When the digits and decimals do not fit in 512 bytes, to_chars fails and this throws.
    auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, decimals);
    if (res.ec != std::errc()) throw std::runtime_error("fixed_text: cannot format number");
    return std::string(buf, res.ptr);
}

std::string ctime_text(std::time_t when) {
    std::tm tm{};
    if (!localtime_r(&when, &tm)) throw std::runtime_error("ctime_text: time out of range");
    static const char* const days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    char buf[64];
    // tm_wday 0 is Sunday and tm_mon 0 is January, matching the tables; tm_year counts from 1900.
    std::snprintf(buf, sizeof buf, "%s %s %2d %02d:%02d:%02d %d", days[tm.tm_wday],
                  months[tm.tm_mon], tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec,
                  tm.tm_year + 1900);
    return buf;
}

}  // namespace common
