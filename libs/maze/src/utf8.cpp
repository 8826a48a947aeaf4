/*
 * Decodes UTF-8 strictly or leniently and encodes code points back to bytes; both decoders step
 * through the bytes with sequence_at, which checks one sequence and yields its value.
 */
#include "utf8.h"

namespace maze {

namespace {

// Length of the valid sequence at bytes[i] and its value, or 0 when it is not valid.
std::size_t sequence_at(const std::string& bytes, std::size_t i, char32_t& value) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(bytes[k]); };
    const unsigned char lead = byte(i);
    if (lead < 0x80) {
        value = lead;
        return 1;
    }
    std::size_t len;
    char32_t min;
    // The lead byte fixes the length and keeps its payload bits; min is the smallest value that
    // needs this length, so C0 80 (0 in two bytes) is rejected below as overlong. Lead bytes
    // 80..BF and F8..FF give 0.
    if ((lead & 0xE0) == 0xC0) {
        len = 2, value = lead & 0x1F, min = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        len = 3, value = lead & 0x0F, min = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        len = 4, value = lead & 0x07, min = 0x10000;
    } else {
        return 0;
    }
    // This needs i < bytes.size(); a sequence cut off by the end of the string is invalid.
    if (i + len > bytes.size()) return 0;
    for (std::size_t k = 1; k < len; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80) return 0;
        value = (value << 6) | (byte(i + k) & 0x3F);
    }
    if (value < min || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return 0;
    return len;
}

}  // namespace

bool decode_utf8(const std::string& bytes, std::u32string& out, std::size_t& bad_offset) {
    out.clear();
    // Each code point takes at least one byte, so the output never needs more room than this.
    out.reserve(bytes.size());
    for (std::size_t i = 0; i < bytes.size();) {
        char32_t value = 0;
        const std::size_t len = sequence_at(bytes, i, value);
        if (len == 0) {
            bad_offset = i;
            return false;
        }
        out += value;
        i += len;
    }
    return true;
}

std::u32string decode_utf8_lenient(const std::string& bytes) {
    std::u32string out;
    for (std::size_t i = 0; i < bytes.size();) {
        char32_t value = 0;
        std::size_t len = sequence_at(bytes, i, value);
        if (len == 0) {
            // A byte that starts no valid sequence becomes the code point with the same number:
            // 0xE9 alone gives U+00E9.
            value = static_cast<unsigned char>(bytes[i]);
            len = 1;
        }
        out += value;
        i += len;
    }
    return out;
}

std::string encode_utf8(const std::u32string& text) {
    std::string out;
    for (char32_t c : text) {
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
    return out;
}

}  // namespace maze
