/*
 * Checks the UTF-8 helpers in two modes. Strict validation and decoding must agree on whether an
 * input is good and report the byte offset of the first bad sequence. Character-level access
 * counts each undecodable byte as a character of its own. Every valid input must also survive a
 * decode and encode round trip byte for byte.
 */
#include "common/utf8.h"

#include <gtest/gtest.h>

#include <string>

namespace utf8 = common::utf8;

TEST(Utf8, StrictDecodingFindsTheFirstBadSequence) {
    struct Case {
        std::string bytes;
        std::size_t bad;  // npos: valid
    };
    // npos in the bad field marks an input with no bad sequence, so one field gives both the
    // expected validity flag and the offset that valid() must report.
    const std::size_t ok = std::string::npos;
    const Case cases[] = {
        {"plain", ok},
        {"\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x98\x80", ok},  // 2, 3 and 4 bytes
        {"a\xC0\xAF", 1},                              // overlong "/"
        {"ab\xE0\x80\xAF", 2},                         // overlong, three bytes
        {"\xED\xA0\x80", 0},                           // surrogate
        {"x\xF4\x90\x80\x80", 1},                      // past U+10FFFF
        {"xy\xE4\xB8", 2},                             // cut off at the end
        {"\x80", 0},                                   // continuation byte alone
        {"a\xFF", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        std::size_t bad = ok;
        std::u32string out;
        EXPECT_EQ(utf8::valid(c.bytes, &bad), c.bad == ok);
        EXPECT_EQ(bad, c.bad);
        EXPECT_EQ(utf8::decode(c.bytes, out, bad), c.bad == ok);
        // Only inputs that decode fully are encoded again, and the result must equal the input
        // exactly, so decoding may not change or normalise any byte.
        if (c.bad == ok) {
            EXPECT_EQ(utf8::encode(out), c.bytes);
        }
    }
}

TEST(Utf8, CharacterAccessCountsABadByteAsOneCharacter) {
    // Five bytes make four characters: a digit, a two-byte sequence, a lone bad byte counted as
    // one character, and another digit.
    const std::string text =
        "0\xC3\xA9\xFF"
        "1";
    EXPECT_EQ(utf8::char_count(text), 4u);
    EXPECT_EQ(utf8::char_at(text, 1), "\xC3\xA9");
    EXPECT_EQ(utf8::char_at(text, 2), "\xFF");
    EXPECT_EQ(utf8::char_at(text, 4), "");
    EXPECT_EQ(utf8::first_chars(text, 2), "0\xC3\xA9");
    // first_bytes never splits a character: n = 2 ends inside the two-byte sequence and yields
    // only "0", n = 3 takes the sequence whole, and n of 5 or more returns the whole text.
    const char* const by_bytes[] = {"",           "0",         "0", "0\xC3\xA9", "0\xC3\xA9\xFF",
                                    text.c_str(), text.c_str()};
    for (std::size_t n = 0; n < 7; ++n) EXPECT_EQ(utf8::first_bytes(text, n), by_bytes[n]) << n;
    // Cutting at 5 bytes would leave a partial second character, so only the first three bytes are
    // kept.
    EXPECT_EQ(utf8::first_bytes("\xE4\xB8\xAD\xE6\x96\x87", 5), "\xE4\xB8\xAD");
    EXPECT_EQ(utf8::split_chars(text).size(), 4u);
    // Lenient decoding maps the bad byte to the code point with the same value as the byte.
    EXPECT_EQ(utf8::decode_lenient(text), (std::u32string{U'0', U'\u00E9', 0xFF, U'1'}));
}
