#pragma once

// The timer grid's times and scores as its labels show them, and the notice of score records
// that could not be saved.

#include <QString>

#include <cstddef>

#include "contest/contest_rules.h"

namespace station {

inline QString timer_text(double seconds) {
    return QString::fromStdString(contest::timer_text(seconds));
}

inline constexpr const char* score_save_failed_title = "成绩保存失败";

// What a later press of Save does with the `count` records that could not be saved.
inline QString score_unsaved_text(std::size_t count) {
    return QStringLiteral(
               "有 %1 条成绩记录没有写入 score.txt，也没有上传。请让项目文件夹中的 "
               "score.txt 可以写入，然后按“保存”：这些记录会按保存失败时的内容原样"
               "写入并上传，之后的计时不会改变它们。")
        .arg(count);
}

}  // namespace station
