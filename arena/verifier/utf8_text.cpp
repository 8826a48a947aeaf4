/*
 * Reads UTF-8 text character by character for the maze entries. A character is one sequence, and
 * its length is judged from the lead byte alone. valid_utf8 checks the whole text strictly. The
 * other functions step with next_char, which treats a byte that cannot start a sequence as a
 * one-byte character. So they always advance and never split ASCII text in the wrong place.
 */
#include "utf8_text.h"

namespace verifier {
namespace {

// Length of the sequence that starts with `lead`, 0 for a byte that cannot start one.
std::size_t sequence_length(unsigned char lead) {
    if (lead < 0x80) return 1;
    // 0xC0 and 0xC1 are left out because they only start overlong two-byte forms. Example: 0xC3
    // gives 2.
    if (lead >= 0xC2 && lead <= 0xDF) return 2;
    if (lead >= 0xE0 && lead <= 0xEF) return 3;
    if (lead >= 0xF0 && lead <= 0xF4) return 4;
    return 0;
}

std::size_t next_char(std::string_view text, std::size_t at) {
    std::size_t n = sequence_length(static_cast<unsigned char>(text[at]));
    // Near the end, the result can pass text.size(). Callers test it with `<`, and substr clamps
    // the length.
    return at + (n == 0 ? 1 : n);
}

}  // namespace

bool valid_utf8(std::string_view text, std::size_t* bad_at) {
    std::size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        const std::size_t n = sequence_length(lead);
        // A sequence cut off by the end of the text fails here, before any byte past the end is
        // read.
        bool ok = n != 0 && i + n <= text.size();
        for (std::size_t k = 1; ok && k < n; ++k) {
            const auto b = static_cast<unsigned char>(text[i + k]);
            ok = (b & 0xC0) == 0x80;
        }
        if (ok && n >= 3) {
            // No overlong forms, no surrogates, nothing above U+10FFFF.
            const auto b1 = static_cast<unsigned char>(text[i + 1]);
            ok = !(lead == 0xE0 && b1 < 0xA0) && !(lead == 0xED && b1 > 0x9F) &&
                 !(lead == 0xF0 && b1 < 0x90) && !(lead == 0xF4 && b1 > 0x8F);
        }
        if (!ok) {
            // `bad_at` is optional. It receives the offset of the lead byte of the first bad
            // sequence.
            if (bad_at) *bad_at = i;
            return false;
        }
        i += n;
    }
    return true;
}

std::vector<std::string> split_chars(std::string_view text) {
    std::vector<std::string> chars;
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t end = next_char(text, i);
        chars.emplace_back(text.substr(i, end - i));
        i = end;
    }
    return chars;
}

std::size_t char_count(std::string_view text) {
    std::size_t count = 0;
    for (std::size_t i = 0; i < text.size(); i = next_char(text, i)) ++count;
    return count;
}

std::string_view char_at(std::string_view text, std::size_t i) {
    std::size_t at = 0;
    for (; at < text.size() && i > 0; --i) at = next_char(text, at);
    // An index past the last character gives an empty view. Example: char_at("ab", 5) is empty.
    if (at >= text.size()) return {};
    return text.substr(at, next_char(text, at) - at);
}

// `n` counts characters, not bytes. Example: "ab€" with n 3 keeps all five bytes.
std::string first_chars(std::string_view text, std::size_t n) {
    std::size_t at = 0;
    for (; at < text.size() && n > 0; --n) at = next_char(text, at);
    return std::string(text.substr(0, at));
}

}  // namespace verifier
