#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>

#include "contest/contest_rules.h"

namespace {

TEST(RunScore, MazeTimeOverThirtyPlusRunTimePlusTouchReward) {
    const struct {
        double maze, run;
        int touch, reward;
        double score;
    } cases[] = {
        {0, 0, 0, 5, -5},      // a goal straight after a reset
        {60, 10, 0, 5, 7},     // no touch gains the reward once
        {60, 10, 1, 5, 12},    // one touch is even
        {60, 10, 2, 5, 17},    // each further touch costs it once
        {60, 10, 3, 0, 12},    // reward 0: touches change nothing
        {45, 2.5, 0, 10, -6},  //
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(contest::run_score(c.maze, c.run, c.touch, c.reward), c.score)
            << c.maze << " " << c.run << " " << c.touch << " " << c.reward;
    // the grouping: maze / 30 first, then the run time, then the integer penalty
    EXPECT_EQ(contest::run_score(1, 0.1, 1, 5), 1.0 / 30 + 0.1);
}

TEST(RunIdentifier, DigitsAfterThePointOfTheShortestText) {
    EXPECT_EQ(contest::run_identifier(12.375), "375");
    EXPECT_EQ(contest::run_identifier(1765862400.5), "5");
    EXPECT_EQ(contest::run_identifier(1765862400.1234567), "1234567");
    EXPECT_EQ(contest::run_identifier(1765862400.0), "0");  // a whole reading
    EXPECT_EQ(contest::run_identifier(1e17), "0");          // positional, never exponent form
    EXPECT_THROW(contest::run_identifier(std::nan("")), std::invalid_argument);
}

TEST(ContestTexts, TimesSpeedsAndLimitMessages) {
    EXPECT_EQ(contest::timer_text(0), "0.000");
    EXPECT_EQ(contest::timer_text(75.0625), "75.062");
    EXPECT_EQ(contest::timer_text(-5), "-5.000");
    EXPECT_EQ(contest::speed_text(-0.25), "0.25");  // never a minus sign
    EXPECT_EQ(contest::speed_text(-0.001), "0.00");
    EXPECT_EQ(contest::turn_rate_text(-0.001), "-0.00");  // the turn rate keeps its sign
    EXPECT_EQ(contest::turn_rate_text(0.125), "0.12");
    EXPECT_EQ(contest::time_limit_text(600), "迷宫总时间超过上限600，计时已停止。");
    EXPECT_EQ(contest::touch_limit_text(3), "碰触次数达到上限3，计时已停止。");
}

}  // namespace
