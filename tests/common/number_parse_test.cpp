// What a number is: the one rule of the station's settings and the contestant's commands.

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <optional>
#include <string>

#include "common/number_parse.h"

namespace {

// In these cases parse_whole accepts only digits with an optional sign: "7" gives 7.0 and 7, "5."
// gives 5.0 but no whole, "99999999999" is a real beyond int's range, and spaces, commas, inf,
// nan, hex, underscores and "1e999" give no number at all.
TEST(NumberParse, RealsAndWholeNumbers) {
    const struct {
        const char* text;
        std::optional<double> real;
        std::optional<int> whole;
    } cases[] = {
        {"1.5708", 1.5708, std::nullopt},
        {"+1.5708", 1.5708, std::nullopt},
        {"-1.5708", -1.5708, std::nullopt},
        {".5", 0.5, std::nullopt},
        {"5.", 5.0, std::nullopt},
        {"7", 7.0, 7},
        {"+7", 7.0, 7},
        {"-0", -0.0, 0},
        {"1e-3", 0.001, std::nullopt},
        {"1E+2", 100.0, std::nullopt},
        {"6.217200000000001", 6.217200000000001, std::nullopt},
        {"", std::nullopt, std::nullopt},
        {"+", std::nullopt, std::nullopt},
        {"-", std::nullopt, std::nullopt},
        {".", std::nullopt, std::nullopt},
        {"+-1", std::nullopt, std::nullopt},
        {"++1", std::nullopt, std::nullopt},
        {"- 1", std::nullopt, std::nullopt},
        {" 1.5", std::nullopt, std::nullopt},
        {"1.5 ", std::nullopt, std::nullopt},
        {"0,5", std::nullopt, std::nullopt},
        {"1e", std::nullopt, std::nullopt},
        {"1e+", std::nullopt, std::nullopt},
        {"e5", std::nullopt, std::nullopt},
        {"1.5x", std::nullopt, std::nullopt},
        {"inf", std::nullopt, std::nullopt},
        {"-infinity", std::nullopt, std::nullopt},
        {"nan", std::nullopt, std::nullopt},
        {"0x1p3", std::nullopt, std::nullopt},
        {"1_000", std::nullopt, std::nullopt},
        {"1e999", std::nullopt, std::nullopt},
        {"99999999999", 99999999999.0, std::nullopt},
    };
    for (const auto& c : cases) {
        // An optional compares equal to nullopt only when empty, so a rejected text must give no
        // value.
        EXPECT_EQ(common::parse_real(c.text), c.real) << '"' << c.text << '"';
        EXPECT_EQ(common::parse_whole(c.text), c.whole) << '"' << c.text << '"';
    }
}

// Too small for a double: the nearest one, a subnormal or a zero of the text's sign, as
// Python reads it; too large: no number.
TEST(NumberParse, UnderflowReadsAsTheNearestDoubleOverflowIsNoNumber) {
    constexpr double tiny = std::numeric_limits<double>::denorm_min();
    // Four hundred zeros after the point, then 1: 1e-401, below the smallest subnormal, so it
    // reads as 0.0.
    const std::string many_zeros = "0." + std::string(400, '0') + "1";
    // Half of denorm_min lies between the two 2.47...e-324 texts: the one ending in 8 rounds up to
    // denorm_min, the one ending in 7 down to zero, and 2.4e-324 and 2.5e-324 fall on either side.
    const struct {
        std::string text;
        std::optional<double> real;
    } cases[] = {
        {"1e-400", 0.0},
        {"-1e-400", -0.0},
        {"2.4e-324", 0.0},
        {"-2.4e-324", -0.0},
        {"2.5e-324", tiny},
        {"2.4703282292062328e-324", tiny},
        {"2.4703282292062327e-324", 0.0},
        {"-4.9406564584124654e-324", -tiny},
        {"1e-310", 1e-310},
        {"+.15e-3150", 0.0},
        {"-.15e-3150", -0.0},
        {"1e-99999999999999999999", 0.0},
        {many_zeros, 0.0},
        {"1.7976931348623158e308", std::numeric_limits<double>::max()},
        {"1.7976931348623159e308", std::nullopt},
        {"-1e400", std::nullopt},
        {"1e99999999999999999999", std::nullopt},
        {"1e-400x", std::nullopt},
    };
    for (const auto& c : cases) {
        const std::optional<double> got = common::parse_real(c.text);
        // ASSERT stops at the first mismatch in presence, since the comparison below dereferences
        // both values.
        ASSERT_EQ(got.has_value(), c.real.has_value()) << '"' << c.text << '"';
        if (!got) continue;
        EXPECT_EQ(std::memcmp(&*got, &*c.real, sizeof(double)), 0)  // -0.0 is not 0.0 here
            << '"' << c.text << "\" read as " << *got << ", not " << *c.real;
    }
}

}  // namespace
