// The score record of the score file and the score upload.
#include "contest/score_record.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

using contest::ScoreValues;

namespace {

// Sets the time zone to UTC before each test, so the date line of the record does not depend on
// the machine.
class ScoreRecord : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("TZ", "UTC", 1);
        // tzset makes the C library's local-time conversion use the TZ just set.
        tzset();
    }
};

// A default ScoreValues prints zeros, an empty score list, Id 0 and four points at (0, 1) with
// flag 0.
TEST_F(ScoreRecord, AfterAResetEverythingIsZero) {
    EXPECT_EQ(contest::score_record(ScoreValues{}, 1772337600),
              "Sun Mar  1 04:00:00 2026  Id:0\n"
              "~~~~~~~~~~record~~~~~~~~~~\n"
              "TotalTime   :0.000s\n"
              "MazeTime    :0.000s\n"
              "RunTime     :0.000s\n"
              "CurrentScore:0.000s\n"
              "Touch       :0\n"
              "BestScore   :0.000s\n"
              "AllScores   :[]\n"
              "Score1(0, 1) :0\n"
              "Score2(0, 1) :0\n"
              "Score3(0, 1) :0\n"
              "Score4(0, 1) :0\n"
              "~~~~~~~~~~~end~~~~~~~~~~~\n");
}

// Times and the current and best scores print with three decimals and an s suffix. The score list
// uses shortest round-trip texts, switching to exponent form for very small or very large values.
// Each point prints its coordinates and flag.
TEST_F(ScoreRecord, ShowsTimesWithThreeDecimalsAndScoresInFull) {
    ScoreValues v;
    v.run_id = "1765862400";
    v.total_time = 75.0625;  // exactly halfway: rounds to even, as %.3f does
    v.maze_time = 12.3456;
    // 0.0004 rounds down to 0.000.
    v.run_time = 0.0004;
    v.current_score = 43.1;
    v.touch = 2;
    v.best_score = 12.5;
    v.scores = {12.5, 40.0, 43.1, 1e-05, 1e+16, 0.1 + 0.2};
    v.points = {{{3, 4, 1}, {15, 15, 0}, {0, 1, 1}, {7, 8, 0}}};
    EXPECT_EQ(contest::score_record(v, 1765862400),
              "Tue Dec 16 05:20:00 2025  Id:1765862400\n"
              "~~~~~~~~~~record~~~~~~~~~~\n"
              "TotalTime   :75.062s\n"
              "MazeTime    :12.346s\n"
              "RunTime     :0.000s\n"
              "CurrentScore:43.100s\n"
              "Touch       :2\n"
              "BestScore   :12.500s\n"
              "AllScores   :[12.5, 40.0, 43.1, 1e-05, 1e+16, 0.30000000000000004]\n"
              "Score1(3, 4) :1\n"
              "Score2(15, 15) :0\n"
              "Score3(0, 1) :1\n"
              "Score4(7, 8) :0\n"
              "~~~~~~~~~~~end~~~~~~~~~~~\n");
}

}  // namespace
