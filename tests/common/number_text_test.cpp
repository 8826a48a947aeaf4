/*
 * Tests of common::shortest_text, fixed_text and ctime_text: shortest_text must give Python's repr
 * of a double, which reads back to the same double; fixed_text must round as printf's fixed
 * notation does; both must ignore LC_NUMERIC; ctime_text must be ctime's first 24 characters.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <random>

#include "common/number_text.h"

using common::fixed_text;
using common::shortest_text;

TEST(ShortestText, MatchesPythonRepr) {
    const struct {
        double value;
        const char* text;
    } cases[] = {
        {6.217200000000001, "6.217200000000001"},
        {0.06280000000000001, "0.06280000000000001"},
        {1.0, "1.0"},
        {-0.0, "-0.0"},
        {0.0, "0.0"},
        {1e-05, "1e-05"},
        {1e+16, "1e+16"},
        {0.0001, "0.0001"},
        {0.00012345, "0.00012345"},
        {9999999999999998.0, "9999999999999998.0"},
        {123456789012345678.0, "1.2345678901234568e+17"},
        {1.5e-7, "1.5e-07"},
        {-2.5e-300, "-2.5e-300"},
        {0.1 + 0.2, "0.30000000000000004"},
        {-1.35, "-1.35"},
        {100.0, "100.0"},
        {0.18, "0.18"},
        {5e-324, "5e-324"},
        {1.7976931348623157e308, "1.7976931348623157e+308"},
        {std::numeric_limits<double>::infinity(), "inf"},
        {-std::numeric_limits<double>::infinity(), "-inf"},
        {std::numeric_limits<double>::quiet_NaN(), "nan"},
    };
    for (const auto& c : cases) EXPECT_EQ(shortest_text(c.value), c.text) << c.text;
}

TEST(ShortestText, ReadsBackToTheSameDouble) {
    // Seed 7 gives the same 20000 values on every run.
    std::mt19937_64 rng(7);
    std::uniform_real_distribution<double> exp(-30, 30);
    std::uniform_real_distribution<double> mant(-10, 10);
    for (int i = 0; i < 20000; ++i) {
        // Mantissas in [-10, 10) times powers of ten from 1e-30 to 1e30.
        const double v = mant(rng) * std::pow(10.0, exp(rng));
        const std::string t = shortest_text(v);
        // The text must read back exactly and carry a point or an exponent, so 100.0 becomes
        // "100.0", never "100".
        EXPECT_EQ(std::strtod(t.c_str(), nullptr), v) << t;
        EXPECT_TRUE(t.find('.') != std::string::npos || t.find('e') != std::string::npos) << t;
    }
}

TEST(FixedText, RoundsLikePrintf) {
    EXPECT_EQ(fixed_text(1.23456, 3), "1.235");
    EXPECT_EQ(fixed_text(-0.0004, 3), "-0.000");
    EXPECT_EQ(fixed_text(2.0, 0), "2");
    EXPECT_EQ(fixed_text(12.5, 2), "12.50");
    // 1e300 has 301 integer digits; with the point and one decimal that makes 303 characters.
    EXPECT_EQ(fixed_text(1e300, 1).size(), 303u);
    // A negative precision is rejected with std::invalid_argument.
    EXPECT_THROW(fixed_text(1.0, -1), std::invalid_argument);
}

TEST(NumberTexts, IgnoreTheUsersLocale) {
    // A German locale writes a comma as the decimal separator; C.UTF-8 is the fallback, and with
    // neither the test is skipped.
    if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8") && !std::setlocale(LC_NUMERIC, "C.UTF-8"))
        GTEST_SKIP() << "no locale to switch to";
    EXPECT_EQ(fixed_text(1.35, 2), "1.35");
    EXPECT_EQ(shortest_text(-1.35), "-1.35");
    // Restores the C numeric locale so later tests read and write numbers as before.
    std::setlocale(LC_NUMERIC, "C");
}

TEST(CtimeText, UsesTheCForm) {
    // With TZ set to UTC and tzset called, local time is UTC on any machine, so the expected
    // strings hold.
    setenv("TZ", "UTC", 1);
    tzset();
    EXPECT_EQ(common::ctime_text(0), "Thu Jan  1 00:00:00 1970");
    EXPECT_EQ(common::ctime_text(1797400800), "Wed Dec 16 06:00:00 2026");
    const std::time_t t = 1797400800;
    // ctime's text ends with a newline after 24 characters; ctime_text must equal the part before
    // it.
    EXPECT_EQ(common::ctime_text(t), std::string(std::ctime(&t)).substr(0, 24));
}
