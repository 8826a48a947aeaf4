#pragma once

#include <array>
#include <ctime>
#include <string>
#include <vector>

namespace contest {

struct ScorePoint {
    int x = 0;
    int y = 1;
    int flag = 0;  // 1 once reached
};

// The contest values that one score record shows, as they are at the moment of the save.
struct ScoreValues {
    std::string run_id = "0";
    double total_time = 0;
    double maze_time = 0;
    double run_time = 0;
    double current_score = 0;
    int touch = 0;
    double best_score = 0;
    std::vector<double> scores;
    std::array<ScorePoint, 4> points{};
};

// The 14-line record of the score file and the score upload, dated `when` (local time).
std::string score_record(const ScoreValues& values, std::time_t when);

}  // namespace contest
