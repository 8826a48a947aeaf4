#pragma once

// The one UTF-8 codec: strict decoding (no overlong forms, surrogates or values past
// U+10FFFF), lenient decoding, encoding, and character-wise access to short texts.
// Character-wise access counts each byte of an invalid sequence as one character.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace common::utf8 {

// Bytes of the sequence that `lead` starts (1 to 4), 0 for a byte that starts none.
std::size_t sequence_length(unsigned char lead);

// Length of the valid sequence at text[at] and its value, or 0 when none is there (an
// invalid or cut-off sequence).
std::size_t decode_at(std::string_view text, std::size_t at, char32_t& value);

// On failure returns false and sets bad_offset to the byte offset of the first invalid
// sequence.
bool decode(std::string_view bytes, std::u32string& out, std::size_t& bad_offset);
bool valid(std::string_view bytes, std::size_t* bad_offset = nullptr);

// Never fails: each byte of an invalid sequence stands for itself.
std::u32string decode_lenient(std::string_view bytes);

void append(std::string& out, char32_t c);
std::string encode(std::u32string_view text);

// Byte offset just past the character at `at`.
std::size_t next_char(std::string_view text, std::size_t at);
std::vector<std::string> split_chars(std::string_view text);
std::size_t char_count(std::string_view text);
// The character at index i, or an empty view past the end.
std::string_view char_at(std::string_view text, std::size_t i);
// The first n characters (all of them when fewer).
std::string first_chars(std::string_view text, std::size_t n);
// The most whole characters that fit in n bytes.
std::string first_bytes(std::string_view text, std::size_t n);

}  // namespace common::utf8
