#pragma once

#include <optional>
#include <string>

namespace common {

// What a number is wherever the system reads one from a text (settings values, control
// commands, options): an optional sign; decimal digits with an optional point, or a point
// and digits; an optional exponent ("e" or "E", an optional sign, digits). Nothing else: no
// blanks, "inf", "nan", hexadecimal or digit separators, and no value too large for a double.
// A value too small for one reads as the nearest double: a subnormal, or a zero of its sign.
std::optional<double> parse_real(const std::string& text);

// A whole number: an optional sign and decimal digits only, within int.
std::optional<int> parse_whole(const std::string& text);

}  // namespace common
