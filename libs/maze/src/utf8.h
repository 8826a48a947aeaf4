#pragma once

// UTF-8 helpers for maze files and grid entries.

#include <cstddef>
#include <string>

namespace maze {

// Strict decoding (no overlong forms, surrogates or values past U+10FFFF). On failure returns
// false and sets bad_offset to the byte offset of the first invalid sequence.
bool decode_utf8(const std::string& bytes, std::u32string& out, std::size_t& bad_offset);

// Decoding that never fails: each byte of an invalid sequence stands for itself.
std::u32string decode_utf8_lenient(const std::string& bytes);

std::string encode_utf8(const std::u32string& text);

}  // namespace maze
