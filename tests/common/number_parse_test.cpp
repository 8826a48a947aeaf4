// What a number is: the one rule of the station's settings and the contestant's commands.

#include <gtest/gtest.h>

#include <optional>

#include "common/number_parse.h"

namespace {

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
        EXPECT_EQ(common::parse_real(c.text), c.real) << '"' << c.text << '"';
        EXPECT_EQ(common::parse_whole(c.text), c.whole) << '"' << c.text << '"';
    }
}

}  // namespace
