/*
 * Parses a scoring-point text into two whole numbers: the outer parentheses are stripped, the rest
 * is split at commas, and y is read before x, so a bad second field is the one reported.
 */
#include "scoring_text.h"

#include <algorithm>
#include <stdexcept>
#include <vector>

namespace maze {

namespace {

bool is_blank(char ch) {
    return ch == ' ' || ch == '\t' || ch == '\n' || ch == '\r' || ch == '\f' || ch == '\v';
}

std::string strip_both(std::string s, char ch) {
    std::size_t b = 0, e = s.size();
    while (b < e && s[b] == ch) ++b;
    while (e > b && s[e - 1] == ch) --e;
    return s.substr(b, e - b);
}

// Accepts blanks around an optional sign followed by at least one digit; anything else, even a
// lone sign or an empty field, gives false and leaves value untouched. Each step is capped at
// kCap, so v * 10 stays far below the long long limit: "12345678901" reads as 1000000000.
bool read_whole_number(const std::string& field, long long& value) {
    std::size_t b = 0, e = field.size();
    while (b < e && is_blank(field[b])) ++b;
    while (e > b && is_blank(field[e - 1])) --e;
    bool negative = false;
    if (b < e && (field[b] == '+' || field[b] == '-')) negative = field[b++] == '-';
    if (b == e) return false;
    constexpr long long kCap = 1000000000;
    long long v = 0;
    for (std::size_t i = b; i < e; ++i) {
        if (field[i] < '0' || field[i] > '9') return false;
        v = std::min(kCap, v * 10 + (field[i] - '0'));
    }
    value = negative ? -v : v;
    return true;
}

}  // namespace

std::pair<long long, long long> parse_scoring_text(const std::string& text) {
    // "((3, 4))" loses its '(' characters to become "3, 4))", then its ')' characters to become
    // "3, 4".
    const std::string inner = strip_both(strip_both(text, '('), ')');
    std::vector<std::string> fields;
    std::size_t start = 0;
    for (;;) {
        const std::size_t comma = inner.find(',', start);
        // At the last field comma is npos, so substr takes the rest; fields past the second are
        // never read.
        fields.push_back(inner.substr(start, comma - start));
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    const std::string hint = " (write a scoring point as x,y in cell coordinates, e.g. (3,4))";
    if (fields.size() < 2)
        throw std::invalid_argument("scoring point \"" + text + "\" has no second number" + hint);
    long long x = 0, y = 0;
    if (!read_whole_number(fields[1], y))
        throw std::invalid_argument("scoring point \"" + text + "\": \"" + fields[1] +
                                    "\" is not a whole number" + hint);
    if (!read_whole_number(fields[0], x))
        throw std::invalid_argument("scoring point \"" + text + "\": \"" + fields[0] +
                                    "\" is not a whole number" + hint);
    return {x, y};
}

}  // namespace maze
