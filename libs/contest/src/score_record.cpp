/*
 * Formats one score record as text: a ctime header with the run id, the times and scores in
 * seconds to three decimals, the touch count, the list of all scores, and one line for each score
 * point with its coordinates and flag.
 */
#include "contest/score_record.h"

#include "common/number_text.h"

namespace contest {
namespace {

// Every time and score line ends in "s" and a newline, scores included.
std::string seconds(double value) { return common::fixed_text(value, 3) + "s\n"; }

// Items are written in shortest text and separated by ", "; an empty list gives "[]".
std::string list_text(const std::vector<double>& values) {
    std::string text = "[";
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (i > 0) text += ", ";
        text += common::shortest_text(values[i]);
    }
    return text + "]";
}

}  // namespace

std::string score_record(const ScoreValues& v, std::time_t when) {
    std::string r;
    r += common::ctime_text(when) + "  Id:" + v.run_id + "\n";
    r += "~~~~~~~~~~record~~~~~~~~~~\n";
    r += "TotalTime   :" + seconds(v.total_time);
    r += "MazeTime    :" + seconds(v.maze_time);
    r += "RunTime     :" + seconds(v.run_time);
    r += "CurrentScore:" + seconds(v.current_score);
    r += "Touch       :" + std::to_string(v.touch) + "\n";
    r += "BestScore   :" + seconds(v.best_score);
    r += "AllScores   :" + list_text(v.scores) + "\n";
    // The points are numbered from 1 in the text.
    for (std::size_t i = 0; i < v.points.size(); ++i) {
        const ScorePoint& p = v.points[i];
        r += "Score" + std::to_string(i + 1) + "(" + std::to_string(p.x) + ", " +
             std::to_string(p.y) + ") :" + std::to_string(p.flag) + "\n";
    }
    r += "~~~~~~~~~~~end~~~~~~~~~~~\n";
    return r;
}

}  // namespace contest
