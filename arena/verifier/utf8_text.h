#pragma once

// Character-wise access to short UTF-8 texts (maze entries count characters, not bytes).

#include <string>
#include <string_view>
#include <vector>

namespace verifier {

// True when `text` is valid UTF-8; `bad_at` then untouched, else the byte offset of the fault.
bool valid_utf8(std::string_view text, std::size_t* bad_at = nullptr);

// The characters of valid UTF-8 text, one element each.
std::vector<std::string> split_chars(std::string_view text);

std::size_t char_count(std::string_view text);

// The character at index i, or an empty view past the end.
std::string_view char_at(std::string_view text, std::size_t i);

// The first n characters (all of them when fewer).
std::string first_chars(std::string_view text, std::size_t n);

}  // namespace verifier
