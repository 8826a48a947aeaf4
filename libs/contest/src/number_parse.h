#pragma once

#include <optional>
#include <string>

namespace contest {

// A real number as a settings text holds it: blanks around it allowed, an optional sign,
// decimal or exponent form, "inf" and "nan"; nothing else.
std::optional<double> parse_real(const std::string& text);

// A whole number: blanks around it allowed, an optional sign, decimal digits only.
std::optional<int> parse_whole(const std::string& text);

}  // namespace contest
