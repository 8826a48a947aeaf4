/*
 * UTF-8 built around one strict step, decode_at, which checks the lead byte, the continuation
 * bytes, the length and the range. decode and valid stop at its first failure. decode_lenient and
 * the character-wise helpers pass over a failing byte alone, through next_char, so every byte of
 * the text is still covered.
 */
#include "common/utf8.h"

namespace common::utf8 {

std::size_t sequence_length(unsigned char lead) {
    if (lead < 0x80) return 1;
    // The masks test the high bits 110, 1110 and 11110; continuation bytes (10xxxxxx) and bytes
    // from 0xF8 return 0.
    if ((lead & 0xE0) == 0xC0) return 2;
    if ((lead & 0xF0) == 0xE0) return 3;
    if ((lead & 0xF8) == 0xF0) return 4;
    return 0;
}

std::size_t decode_at(std::string_view text, std::size_t at, char32_t& value) {
    // kMinimum is indexed by length: the smallest value that needs that many bytes. For example,
    // C0 80 decodes to 0, which is below 0x80, so the overlong form is rejected.
    static constexpr char32_t kMinimum[5] = {0, 0, 0x80, 0x800, 0x10000};
    static constexpr unsigned char kLeadBits[5] = {0, 0x7F, 0x1F, 0x0F, 0x07};
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const std::size_t len = sequence_length(byte(at));
    // The whole sequence must fit before any continuation byte is read; callers pass `at` below
    // text.size().
    if (len == 0 || at + len > text.size()) return 0;
    value = byte(at) & kLeadBits[len];
    for (std::size_t k = 1; k < len; ++k) {
        if ((byte(at + k) & 0xC0) != 0x80) return 0;
        value = (value << 6) | (byte(at + k) & 0x3F);
    }
    // Surrogates, and values past U+10FFFF (for example lead bytes F5 to F7), fail here.
    if (value < kMinimum[len] || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return 0;
    return len;
}

bool decode(std::string_view bytes, std::u32string& out, std::size_t& bad_offset) {
    out.clear();
    out.reserve(bytes.size());
    for (std::size_t i = 0; i < bytes.size();) {
        char32_t value = 0;
        const std::size_t len = decode_at(bytes, i, value);
        if (len == 0) {
            bad_offset = i;
            return false;
        }
        out += value;
        i += len;
    }
    return true;
}

bool valid(std::string_view bytes, std::size_t* bad_offset) {
    for (std::size_t i = 0; i < bytes.size();) {
        char32_t value = 0;
        const std::size_t len = decode_at(bytes, i, value);
        if (len == 0) {
            if (bad_offset) *bad_offset = i;
            return false;
        }
        i += len;
    }
    return true;
}

std::u32string decode_lenient(std::string_view bytes) {
    std::u32string out;
    for (std::size_t i = 0; i < bytes.size();) {
        char32_t value = 0;
        std::size_t len = decode_at(bytes, i, value);
        if (len == 0) {
            // An invalid byte becomes the code point of the same value, e.g. 0xFF gives U+00FF.
            value = static_cast<unsigned char>(bytes[i]);
            len = 1;
        }
        out += value;
        i += len;
    }
    return out;
}

// Example: U+4E2D takes the three-byte branch and gives E4 B8 AD.
void append(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

std::string encode(std::u32string_view text) {
    std::string out;
    for (char32_t c : text) append(out, c);
    return out;
}

std::size_t next_char(std::string_view text, std::size_t at) {
    char32_t value = 0;
    const std::size_t len = decode_at(text, at, value);
    // Always advances at least one byte, so the loops that call it end.
    return at + (len == 0 ? 1 : len);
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
    // Steps over i characters; an index past the end leaves at == size and gives an empty view.
    for (; at < text.size() && i > 0; --i) at = next_char(text, at);
    if (at >= text.size()) return {};
    return text.substr(at, next_char(text, at) - at);
}

std::string first_chars(std::string_view text, std::size_t n) {
    std::size_t at = 0;
    for (; at < text.size() && n > 0; --n) at = next_char(text, at);
    return std::string(text.substr(0, at));
}

std::string first_bytes(std::string_view text, std::size_t n) {
    std::size_t at = 0;
    // Stops before a character that would end past n bytes: "中a" with n = 2 gives "", since "中"
    // ends at byte 3.
    for (std::size_t next; at < text.size() && (next = next_char(text, at)) <= n;) at = next;
    return std::string(text.substr(0, at));
}

}  // namespace common::utf8
