// Touches, the goal event's score, and the score record in the score file and on the
// evaluation server.
#include "window/mydemo.h"

#include <QFile>

#include <ctime>
#include <optional>
#include <stdexcept>

#include "common/guard.h"
#include "contest/contest_rules.h"
#include "contest/score_record.h"
#include "contest_side/score_uploads.h"
#include "contest_side/timer_texts.h"
#include "menus/form_texts.h"
#include "menus/user_dialogs.h"

void Mydemo::timer_touch_update() {
    common::guard("timer_touch_update", [&] {
        timer_btn_start->setEnabled(!programs->simulator_lost());
        const bool at_limit = timer_clock.touch(timer_touch_limit);
        timer_label_touch->setText(QString::number(timer_clock.touches()));
        programs->stop_contestant(*process_script, QStringLiteral("contest.py"));
        if (at_limit) {
            timer_stop();
            station::show_information(
                this, QString::fromUtf8(station::touch_limit_title),
                QString::fromStdString(contest::touch_limit_text(timer_touch_limit)));
        }
    });
}

void Mydemo::timer_endsignal_handle(double at) {
    common::guard("timer_endsignal_handle", [&] {
        // A goal in debugging mode ends no timed run: no score, no record, no upload.
        if (!set_action_model_contest->isChecked()) return;
        timer_clock.goal(timer_reward, at, timer_totaltime_limit);
        timer_label_totaltime->setText(station::timer_text(timer_clock.total_time()));
        timer_label_runtime->setText(station::timer_text(timer_clock.run_time()));
        timer_label_currentscore->setText(station::timer_text(timer_clock.current_score()));
        timer_label_bestscore->setText(station::timer_text(timer_clock.best_score()));
        timer_save_records(true);
    });
}

// The Save button. After a save that failed it writes the records that could not be written,
// as they were then; otherwise a record of the values as they are now.
void Mydemo::timer_save() {
    common::guard("timer_save", [&] {
        if (!set_action_model_contest->isChecked())
            throw std::runtime_error("no score record in debugging mode");
        timer_save_records(score_uploads->unsaved().empty());
    });
}

// Writes the records still waiting, oldest first, then (with `now`) a record of the values as
// they are now, each to score.txt first and then into the queue for the evaluation server.
// Runs inside the goal event too, so a failure is shown without a modal box (no nested event
// loop); the record that failed and those after it wait for the next save, unchanged.
void Mydemo::timer_save_records(bool now) {
    std::optional<std::string> record;
    if (now) {
        const auto point = [](const std::pair<int, int>& p, int flag) {
            return contest::ScorePoint{p.first, p.second, flag};
        };
        record = contest::score_record(
            timer_clock.score_values({point(score1, score1_flag), point(score2, score2_flag),
                                      point(score3, score3_flag), point(score4, score4_flag)}),
            std::time(nullptr));
    }
    score_uploads->save(std::move(record), username.toStdString());
}
