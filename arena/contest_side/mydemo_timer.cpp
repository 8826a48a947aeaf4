// Contest clock and run control: Start, the start event, the clock's ticks, Stop, Reset
// and the speed display.
#include "window/mydemo.h"

#include "common/guard.h"
#include "contest/contest_rules.h"
#include "contest_side/opaque_label.h"
#include "contest_side/score_uploads.h"
#include "contest_side/timer_texts.h"
#include "menus/form_texts.h"
#include "menus/user_dialogs.h"
#include "sim_link/sim_commands_qt.h"
#include "telemetry/cell_events.h"
#include "telemetry/command.h"

// Timers and processes are created before the signals are connected, so every object that a
// connected handler uses already exists.
void Mydemo::timer_init() {
    timer_timer_init();
    timer_value_init();
    timer_concurrent_init();
    timer_signal_init();
}

void Mydemo::timer_timer_init() {
    // The clock labels change a hundred times a second, the speed labels ten times. Opaque,
    // in the colour of what lies behind them, they repaint alone instead of the styled
    // window under them. They are filled once painted, so that the window shows first. The
    // clock's cells in the timer grid do not follow their texts, so those labels also keep
    // their size: a new time lays out nothing. Their texts are never rich text.
    for (QLabel* label : {timer_label_totaltime, timer_label_mazetime, timer_label_runtime}) {
        label->setTextFormat(Qt::PlainText);
        station::fill_like_background_once_painted(label, true);
    }
    // keep_size stays false here: these labels may still be resized by their text.
    for (QLabel* label : {mouse_label_lv, mouse_label_rv})
        station::fill_like_background_once_painted(label);
    timer_timer = std::make_unique<QTimer>();
    // PreciseTimer keeps the 10 ms ticks close to exact; the 100 ms speed timer is coarse, since
    // Qt lets a coarse timer drift by about 5 %, here about 5 ms.
    timer_timer->setTimerType(Qt::PreciseTimer);
    connect(timer_timer.get(), &QTimer::timeout, this, &Mydemo::timer_update);
    // Only the interval is set; timer_startsignal_handle starts this timer once the clock has
    // started.
    timer_timer->setInterval(10);

    ros_mouse_speed_timer = std::make_unique<QTimer>();
    ros_mouse_speed_timer->setInterval(100);
    ros_mouse_speed_timer->setTimerType(Qt::CoarseTimer);
    ros_mouse_speed_timer->setSingleShot(false);
    connect(ros_mouse_speed_timer.get(), &QTimer::timeout, this, &Mydemo::ros_mouse_speed_update);
}

void Mydemo::timer_value_init() {
    // Shared by start-up and Reset: the clock and the start flag return to their first state, and
    // all five number labels read 0.000.
    timer_clock.reset();
    timer_startsignal_flag = telemetry::first_start_flag;
    for (QLabel* label : {timer_label_totaltime, timer_label_mazetime, timer_label_runtime,
                          timer_label_currentscore, timer_label_bestscore}) {
        label->setText(QStringLiteral("0.000"));
    }
    timer_label_touch->setText(QStringLiteral("0"));
}

void Mydemo::timer_concurrent_init() {
    process_script = std::make_unique<QProcess>();
    station::ScoreUploads::Setup setup;
    setup.parent = this;
    setup.base_server = [this] { return base_server(); };
    setup.time_limit_seconds = [this] { return server_time_limit_seconds; };
    score_uploads = std::make_unique<station::ScoreUploads>(std::move(setup));
    // process_score points at the QProcess owned by score_uploads, so it is valid only while
    // score_uploads lives.
    process_score = &score_uploads->process();  // which ends with the station
    connect(score_uploads.get(), &station::ScoreUploads::waiting_changed, this,
            &Mydemo::show_title);
    // start comes after the connect, so any waiting_changed that it emits already reaches
    // show_title.
    score_uploads->start();
}

void Mydemo::timer_signal_init() {
    connect(this, &Mydemo::startsignal, this, &Mydemo::timer_startsignal_handle);
    connect(this, &Mydemo::endsignal, this, &Mydemo::timer_endsignal_handle);
    connect(timer_btn_touch, &QPushButton::clicked, this, &Mydemo::timer_touch_update);
    connect(timer_btn_save, &QPushButton::clicked, this, &Mydemo::timer_save);
    connect(timer_btn_start, &QPushButton::clicked, this, &Mydemo::timer_contest_run);
    connect(timer_btn_stop, &QPushButton::clicked, this, &Mydemo::timer_stop);
    connect(timer_btn_reset, &QPushButton::clicked, this, &Mydemo::timer_reset);
}

void Mydemo::timer_contest_run() {
    common::guard("timer_contest_run", [&] {
        // Disabled at once against a second start; timer_reset enables it again unless the
        // simulator is lost.
        timer_btn_start->setEnabled(false);
        // When contest.py still runs it is only reported, yet the clock's run and the speed
        // display below start all the same.
        if (process_script->state() == QProcess::NotRunning) {
            start_command(*process_script,
                          telemetry::contestant_start(telemetry::contest_program_file));
        } else {
            common::report_error("timer_contest_run",
                                 "contest.py still runs: not started again (press 碰触 or 重置 "
                                 "to stop it)");
        }
        // This marks the run only; the 10 ms tick timer waits for the start event.
        timer_clock.start_run();
        ros_mouse_speed_timer->start();
    });
}

void Mydemo::timer_startsignal_handle(int flag, double at) {
    common::guard("timer_startsignal_handle", [&] {
        // start_event reports which steps happened; the tick timer starts only when clock_started
        // is set, and the total and maze labels change only when the maze time was stamped.
        const auto result = timer_clock.start_event(flag, set_action_model_contest->isChecked(), at,
                                                    timer_totaltime_limit);
        if (result.clock_started) timer_timer->start();
        if (result.maze_stamped) {
            timer_label_totaltime->setText(station::timer_text(timer_clock.total_time()));
            timer_label_mazetime->setText(station::timer_text(timer_clock.maze_time()));
        }
    });
}

void Mydemo::timer_update() {
    common::guard("timer_update", [&] {
        // Runs on every tick, before the state check, even while the clock is not timing.
        live_plots.show_waiting_step();
        if (timer_clock.state() != contest::ContestClock::State::timing) return;
        const auto result = timer_clock.tick(timer_totaltime_limit);
        // The total time is written on every tick, about a hundred times a second.
        timer_label_totaltime->setText(station::timer_text(timer_clock.total_time()));
        if (result.limit_exceeded) {
            // The ticks stop before the information box is shown, so the limit is not reported a
            // second time.
            timer_stop();
            station::show_information(
                this, QString::fromUtf8(station::time_limit_title),
                QString::fromStdString(contest::time_limit_text(timer_totaltime_limit)));
            return;
        }
        // The run time label changes only on ticks where tick reports a new run time.
        if (result.run_time_updated) {
            timer_label_runtime->setText(station::timer_text(timer_clock.run_time()));
        }
    });
}

// Not guarded; it stops both timers and the clock, and the labels keep their last texts.
void Mydemo::timer_stop() {
    timer_timer->stop();
    live_plots.show_waiting_step();
    ros_mouse_speed_timer->stop();
    timer_clock.stop();
}

void Mydemo::timer_reset() {
    common::guard("timer_reset", [&] {
        // The clock is reset before it is stopped; the contestant's contest.py is stopped last.
        timer_btn_start->setEnabled(!programs->simulator_lost());
        timer_value_init();
        timer_stop();
        timer_score_reset();
        mouse_plaintext_walls->clear();
        programs->stop_contestant(*process_script, QStringLiteral("contest.py"));
    });
}

void Mydemo::timer_score_reset() {
    // The four point labels take the cleared style, and their flags drop to 0; timer_save_records
    // reads these flags into the score record.
    for (QLabel* label : {score_label_1, score_label_2, score_label_3, score_label_4}) {
        label->setStyleSheet(QString::fromUtf8(station::point_cleared_style));
    }
    score1_flag = 0;
    score2_flag = 0;
    score3_flag = 0;
    score4_flag = 0;
}

void Mydemo::ros_mouse_speed_update() {
    common::guard("ros_mouse_speed_update", [&] {
        // Copies the current speeds once per 100 ms tick; the labels show them as formatted by
        // speed_text and turn_rate_text.
        const double speed_x = current_speed_x;
        const double speed_z = current_speed_z;
        mouse_label_lv->setText(QString::fromStdString(contest::speed_text(speed_x)));
        mouse_label_rv->setText(QString::fromStdString(contest::turn_rate_text(speed_z)));
    });
}
