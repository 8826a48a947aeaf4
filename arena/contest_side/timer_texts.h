#pragma once

// The timer grid's times and scores as its labels show them, and the title of the notice of
// score records that could not be saved.

#include <QString>

#include "contest/contest_rules.h"

namespace station {

inline QString timer_text(double seconds) {
    return QString::fromStdString(contest::timer_text(seconds));
}

inline constexpr const char* score_save_failed_title = "成绩保存失败";

}  // namespace station
