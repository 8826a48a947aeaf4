// Touches, the goal event's score, and the score record in the score file and on the
// evaluation server.
#include "mydemo.h"

#include <QFile>

#include <ctime>
#include <stdexcept>

#include "common/guard.h"
#include "contest/contest_rules.h"
#include "contest/score_record.h"
#include "evalclient/score_file.h"
#include "evalclient/score_upload.h"
#include "form_texts.h"
#include "timer_texts.h"
#include "user_dialogs.h"

namespace {
const char* const score_file = "score.txt";
}  // namespace

void Mydemo::timer_touch_update() {
    common::guard("timer_touch_update", [&] {
        timer_btn_start->setEnabled(true);
        const bool at_limit = timer_clock.touch(timer_touch_limit);
        timer_label_touch->setText(QString::number(timer_clock.touches()));
        stop_contestant_program(*process_script, QStringLiteral("contest.py"));
        if (at_limit) {
            timer_stop();
            station::show_information(
                this, QString::fromUtf8(station::touch_limit_title),
                QString::fromStdString(contest::touch_limit_text(timer_touch_limit)));
        }
    });
}

void Mydemo::timer_endsignal_handle() {
    common::guard("timer_endsignal_handle", [&] {
        // A goal in debugging mode ends no timed run: no score, no record, no upload.
        if (!set_action_model_contest->isChecked()) return;
        timer_clock.goal(timer_reward, cell_event_at);
        timer_label_runtime->setText(station::timer_text(timer_clock.run_time()));
        timer_label_currentscore->setText(station::timer_text(timer_clock.current_score()));
        timer_label_bestscore->setText(station::timer_text(timer_clock.best_score()));
        timer_save();
    });
}

// Writes the record to score.txt first, then queues it for the evaluation server. Runs inside
// the goal event too, so a failure is shown without a modal box (no nested event loop).
void Mydemo::timer_save() {
    common::guard("timer_save", [&] {
        if (!set_action_model_contest->isChecked())
            throw std::runtime_error("no score record in debugging mode");
        const auto point = [](const std::pair<int, int>& p, int flag) {
            return contest::ScorePoint{p.first, p.second, flag};
        };
        std::string record = contest::score_record(
            timer_clock.score_values({point(score1, score1_flag), point(score2, score2_flag),
                                      point(score3, score3_flag), point(score4, score4_flag)}),
            std::time(nullptr));
        try {
            evalclient::append_score_record(score_file, record);
        } catch (const std::exception& e) {
            // The values stay as they are: a later Save writes the same record.
            station::show_notice(
                this, QStringLiteral("成绩保存失败"),
                QString::fromUtf8(e.what()) +
                    QStringLiteral("\n\nThe score record was neither saved nor sent. Make the "
                                   "project folder's score.txt writable, then press 保存 to "
                                   "save it again."));
            throw;
        }
        score_upload_push(std::move(record));
    });
}
