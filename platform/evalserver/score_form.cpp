/*
 * Decodes a form body into its username and score fields. parse_score_form walks the text field by
 * field, splits each field at its first "=", runs both halves through decoded, and keeps only the
 * two names it knows; hex_value backs the %XX step inside decoded.
 */
#include "score_form.h"

#include <cctype>

namespace evalserver {
namespace {

// Gives 0 to 15 for a hex digit of either case and -1 otherwise; the -1 lets decoded leave a
// malformed escape as plain text.
int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    const int lower = std::tolower(static_cast<unsigned char>(c));
    if (lower >= 'a' && lower <= 'f') return lower - 'a' + 10;
    return -1;
}

std::string decoded(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '+') {
            out += ' ';
        } else if (c == '%' && i + 2 < text.size() && hex_value(text[i + 1]) >= 0 &&
                   hex_value(text[i + 2]) >= 0) {
            // Example: "%2B" gives 2*16 + 11 = 43, a "+" byte, and the index then skips both
            // digits so they are not copied again.
            out += static_cast<char>(hex_value(text[i + 1]) * 16 + hex_value(text[i + 2]));
            i += 2;
        } else {
            out += c;
        }
    }
    return out;
}

}  // namespace

std::optional<ScoreForm> parse_score_form(const std::string& body) {
    std::optional<std::string> username, score;
    std::size_t start = 0;
    // Using <= gives an empty body, or one ending in "&", one more pass over an empty last field,
    // which is skipped; once end reaches the size, start = end + 1 passes it and the loop ends.
    while (start <= body.size()) {
        std::size_t end = body.find('&', start);
        if (end == std::string::npos) end = body.size();
        const std::string field = body.substr(start, end - start);
        start = end + 1;
        if (field.empty()) continue;
        const std::size_t eq = field.find('=');
        const std::string name = decoded(field.substr(0, eq));
        // A field with no "=" still names its field with an empty value, so "username&score=5"
        // yields an empty user name and score "5".
        const std::string value = eq == std::string::npos ? "" : decoded(field.substr(eq + 1));
        std::optional<std::string>* slot = name == "username" ? &username
                                           : name == "score"  ? &score
                                                              : nullptr;
        if (!slot) continue;
        if (*slot) return std::nullopt;  // given twice: which one counts is unclear
        *slot = value;
    }
    if (!username || !score) return std::nullopt;
    return ScoreForm{*username, *score};
}

}  // namespace evalserver
