#pragma once

#include <string>
#include <utility>

namespace maze {

// Reads a scoring-point text such as "(3,4)", "3,4", "((3, 4))" or "(3,4,9)" into (x, y):
// "(" then ")" are stripped from both ends, the rest is split at ",", and the first two
// fields are whole numbers with optional sign and blanks. Throws std::invalid_argument.
// Values beyond the int range come back clamped, so they still read as outside the maze.
std::pair<long long, long long> parse_scoring_text(const std::string& text);

}  // namespace maze
