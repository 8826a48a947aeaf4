#pragma once

#include <ctime>
#include <string>

namespace common {

// Shortest text that reads back to the same double, with at least one digit after
// the point; exponent form ("1e-05", "1e+16") below 1e-4 and from 1e16.
std::string shortest_text(double value);

// Fixed number of decimals, as printf's "%.Nf".
std::string fixed_text(double value, int decimals);

// The C ctime form without the line break: "Wed Dec  6 06:08:23 2026" (local time).
std::string ctime_text(std::time_t when);

}  // namespace common
