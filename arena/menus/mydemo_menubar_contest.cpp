// The contest-limits dialog and the scoring-points dialog.
#include "window/mydemo.h"

#include <QFile>

#include "common/guard.h"
#include "maze/display.h"
#include "menus/station_rules.h"
#include "menus/user_dialogs.h"

// The limits change only on OK. Closing the dialog otherwise leaves the spin boxes edited but the
// stored limits as they were.
void Mydemo::menubar_set_rules_ok() {
    timer_totaltime_limit = widget_timer_rules->sbox_totaltime_limit->value();
    timer_touch_limit = widget_timer_rules->sbox_touch_limit->value();
    timer_reward = widget_timer_rules->sbox_reward->value();
}

// Clear fills the spin boxes with the contest defaults. The stored limits follow only after OK.
void Mydemo::menubar_set_rules_clear() {
    widget_timer_rules->sbox_totaltime_limit->setValue(contest::default_totaltime_limit);
    widget_timer_rules->sbox_touch_limit->setValue(contest::default_touch_limit);
    widget_timer_rules->sbox_reward->setValue(contest::default_reward);
}

void Mydemo::menubar_set_scores_widget() {
    widget_scores->btn_show->setEnabled(false);
    zln_filename_score.clear();
    widget_scores->show();
}

void Mydemo::menubar_set_scores_select() {
    common::guard("menubar_set_scores_select", [&] {
        zln_filename_score = station::choose_open_file();
        // Only a file name that is_maze_file accepts enables btn_show.
        if (station::is_maze_file(zln_filename_score)) {
            widget_scores->btn_show->setEnabled(true);
        } else {
            station::show_information(this, QStringLiteral("Info"),
                                      QStringLiteral("请选择一个ZLN文件!!!"));
        }
    });
}

void Mydemo::menubar_set_scores_show() {
    common::guard("menubar_set_scores_show", [&] {
        // encodeName turns the name into the local 8-bit file-name encoding, so paths with
        // non-ASCII characters reach Display as the file system expects.
        display::Display maze(QFile::encodeName(zln_filename_score).toStdString());
        const maze::MazeGrid grid = maze.wallinfo();
        // These are the scoring points stored by the last OK, not the spin boxes' current values.
        maze.draw_maze_scores(grid, {score1, score2, score3, score4});
    });
}

void Mydemo::menubar_set_scores_ok() {
    // Each point is an (x, y) pair from its two spin boxes. The labels below show x 3 and y 5 as
    // "(3, 5)".
    score1 = {widget_scores->sbox_score1_x->value(), widget_scores->sbox_score1_y->value()};
    score2 = {widget_scores->sbox_score2_x->value(), widget_scores->sbox_score2_y->value()};
    score3 = {widget_scores->sbox_score3_x->value(), widget_scores->sbox_score3_y->value()};
    score4 = {widget_scores->sbox_score4_x->value(), widget_scores->sbox_score4_y->value()};
    const auto text = [](const std::pair<int, int>& p) {
        return QStringLiteral("(%1, %2)").arg(p.first).arg(p.second);
    };
    score_label_1->setText(text(score1));
    score_label_2->setText(text(score2));
    score_label_3->setText(text(score3));
    score_label_4->setText(text(score4));
}

void Mydemo::menubar_set_scores_clear() {
    QSpinBox* const boxes[] = {widget_scores->sbox_score1_x, widget_scores->sbox_score1_y,
                               widget_scores->sbox_score2_x, widget_scores->sbox_score2_y,
                               widget_scores->sbox_score3_x, widget_scores->sbox_score3_y,
                               widget_scores->sbox_score4_x, widget_scores->sbox_score4_y};
    // The boxes alternate x, y: even indexes are x (default 0), odd ones y (default 1),
    // so every point goes back to (0, 1).
    for (int i = 0; i < 8; ++i) boxes[i]->setValue(i % 2 == 0 ? 0 : 1);
}
