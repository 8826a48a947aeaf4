// The contest side of the station window driven through its real widgets: Start, start and
// goal events, clock ticks on a scripted clock, the limits, touches, Reset, the speed
// display, and the score record in score.txt and on the evaluation server.
#include <unistd.h>

#include <QAction>
#include <QApplication>
#include <QColor>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QLabel>
#include <QMessageBox>
#include <QPaintEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>
#include <QUrlQuery>
#include <QWindow>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>

#include "../../support/test_env.h"
#include "contest_side/digit_label.h"
#include "contest_side/score_uploads.h"
#include "menus/user_dialogs.h"
#include "scripted_server.h"
#include "server_process.h"
#include "station_fixture.h"
#include "window/mydemo.h"

namespace {

const QByteArray first_outbox_line = "score records not yet sent, format 3\n";

// A station in the running state (contest buttons enabled) whose contest clock reads `now`.
struct ContestStation {
    StationFixture f;
    Mydemo* w = nullptr;
    double now = 1000.0;

    explicit ContestStation(const std::string& base_server = "http://127.0.0.1:9") {
        f.set_base_server(base_server);
        w = &f.start();
        w->ui_enable_init(0);
        w->timer_clock = contest::ContestClock([this] { return now; });
    }
    ~ContestStation() {
        if (w) w->process_score->waitForFinished(30000);
    }
    void tick() { w->timer_update(); }
    QStringList labels() const {
        return {w->timer_label_totaltime->text(), w->timer_label_mazetime->text(),
                w->timer_label_runtime->text(),   w->timer_label_currentscore->text(),
                w->timer_label_bestscore->text(), w->timer_label_touch->text()};
    }
    int kills() const {
        return f.log_lines().filter(QRegularExpression("^pkill\t.*contest")).size();
    }
};

QStringList record_lines(const QByteArray& file) {
    QStringList lines = QString::fromUtf8(file).split('\n');
    lines.removeLast();  // after the last line feed
    return lines;
}

// The score records that the server took, in the order it took them, without their end lines.
QStringList arrived_records(const evaltest::ScriptedServer& server) {
    QStringList arrived;
    for (const std::string& body : server.accepted_bodies()) {
        // A form text: "+" stands for a blank.
        const QUrlQuery form(
            QString::fromUtf8(QByteArray::fromStdString(body)).replace('+', "%20"));
        if (form.queryItemValue("username", QUrl::FullyDecoded) != "alice") return {"not alice"};
        arrived << form.queryItemValue("score", QUrl::FullyDecoded)
                       .remove("~~~~~~~~~~~end~~~~~~~~~~~\n");
    }
    return arrived;
}

QStringList file_records(const QByteArray& file) {
    return QString::fromUtf8(file).split("~~~~~~~~~~~end~~~~~~~~~~~\n", Qt::SkipEmptyParts);
}

const QRegularExpression date_line(
    "^(Mon|Tue|Wed|Thu|Fri|Sat|Sun) (Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec) "
    "[ 123][0-9] [0-2][0-9]:[0-5][0-9]:[0-6][0-9] [0-9]{4}  Id:(.*)$");

}  // namespace

class ContestWindowTest : public QObject {
    Q_OBJECT

private slots:
    void startup_state();
    void start_and_runs();
    void time_limit();
    void touches_and_touch_limit();
    void reset_restores_everything();
    void speed_display();
    void clock_tick_repaints_only_the_clock();
    void score_record_in_file_and_on_server();
    void score_file_unwritable();
    void failed_records_are_saved_later_as_they_were();
    void unsaved_records_are_kept_at_close();
    void records_in_no_file_are_asked_about_at_the_close();
    void score_uploads_in_order_through_slow_silent_refusing_servers();
    void score_refused_for_good_is_set_aside();
    void close_waits_only_the_bound();
    void broken_outbox_is_said_and_kept();
    void wrong_address_keeps_records_until_reload_data();
    void wrong_address_keeps_records_until_reload();
    void waiting_records_go_by_themselves();
    void waiting_records_in_view();
    void user_names_arrive_as_sent();
    void debugging_goal_changes_nothing();
    void missing_curl_is_reported();
    void contestant_end_is_said_data();
    void contestant_end_is_said();
    void stop_ends_the_contest_programs_group_data();
    void stop_ends_the_contest_programs_group();
    void screenshot();
};

void ContestWindowTest::startup_state() {
    ContestStation s;
    Mydemo& w = *s.w;
    QCOMPARE(w.timer_timer->interval(), 10);
    QCOMPARE(w.timer_timer->timerType(), Qt::PreciseTimer);
    QCOMPARE(w.ros_mouse_speed_timer->interval(), 100);
    QCOMPARE(w.ros_mouse_speed_timer->timerType(), Qt::CoarseTimer);
    QVERIFY(!w.ros_mouse_speed_timer->isSingleShot());
    QVERIFY(!w.timer_timer->isActive());
    QVERIFY(!w.ros_mouse_speed_timer->isActive());
    QCOMPARE(s.labels(), QStringList({"0.000", "0.000", "0.000", "0.000", "0.000", "0"}));
    QCOMPARE(w.timer_clock.run_id(), std::string("0"));
    QCOMPARE(w.timer_startsignal_flag, 1);
    QCOMPARE(w.process_score->state(), QProcess::NotRunning);
}

void ContestWindowTest::start_and_runs() {
    ContestStation s;
    Mydemo& w = *s.w;
    s.now = 1700000000.375;
    QTest::mouseClick(w.timer_btn_start, Qt::LeftButton);
    QVERIFY(!w.timer_btn_start->isEnabled());
    QVERIFY(s.f.wait_started("contest.py"));
    QCOMPARE(w.timer_clock.run_id(), std::string("375"));
    QVERIFY(w.ros_mouse_speed_timer->isActive());
    QVERIFY(!w.timer_timer->isActive());  // Start does not start the clock

    // Outside contest mode a start event changes nothing.
    w.set_action_model_contest->setChecked(false);
    emit w.startsignal(1, s.now);
    QVERIFY(!w.timer_timer->isActive());
    w.set_action_model_contest->setChecked(true);

    s.now = 2000.0;
    emit w.startsignal(1, s.now);  // first start event: clock and run at once
    QVERIFY(w.timer_timer->isActive());
    QCOMPARE(w.timer_label_mazetime->text(), QString("0.000"));
    s.now = 2003.0;  // the running timer ticks by itself
    QTRY_COMPARE_WITH_TIMEOUT(w.timer_label_totaltime->text(), QString("3.000"), 10000);
    s.now = 2010.5;
    s.tick();
    QCOMPARE(w.timer_label_totaltime->text(), QString("10.500"));
    QCOMPARE(w.timer_label_runtime->text(), QString("10.500"));
    emit w.startsignal(0, s.now);  // neither stamps nor stops
    s.now = 2012.0;
    s.tick();
    QCOMPARE(w.timer_label_runtime->text(), QString("12.000"));

    emit w.endsignal(s.now);  // 0 / 30 + 12 - 5
    QCOMPARE(w.timer_label_currentscore->text(), QString("7.000"));
    s.now = 2030.0;
    s.tick();
    QCOMPARE(w.timer_label_totaltime->text(), QString("30.000"));
    QCOMPARE(w.timer_label_runtime->text(), QString("12.000"));  // the run has ended

    s.now = 2060.0;
    emit w.startsignal(1, s.now);
    QCOMPARE(w.timer_label_mazetime->text(), QString("60.000"));
    s.now = 2070.0;
    s.tick();
    QCOMPARE(w.timer_label_runtime->text(), QString("10.000"));
    QTest::mouseClick(w.timer_btn_touch, Qt::LeftButton);
    QTest::mouseClick(w.timer_btn_touch, Qt::LeftButton);
    emit w.endsignal(s.now);  // 60 / 30 + 10 + (2 - 1) * 5
    QCOMPARE(w.timer_label_currentscore->text(), QString("17.000"));
    QCOMPARE(w.timer_label_bestscore->text(), QString("7.000"));
    emit w.endsignal(s.now);  // a second goal cell: the same score again
    QCOMPARE(w.timer_clock.scores(), std::vector<double>({7.0, 17.0, 17.0}));

    // Stop halts the clock and the speed display; start events never restart it.
    QTest::mouseClick(w.timer_btn_stop, Qt::LeftButton);
    QVERIFY(!w.timer_timer->isActive());
    QVERIFY(!w.ros_mouse_speed_timer->isActive());
    emit w.startsignal(1, s.now);
    QVERIFY(!w.timer_timer->isActive());
    QCOMPARE(s.f.info_boxes.size(), std::size_t(0));
}

void ContestWindowTest::time_limit() {
    ContestStation s;
    Mydemo& w = *s.w;
    QTest::mouseClick(w.timer_btn_start, Qt::LeftButton);
    emit w.startsignal(1, s.now);
    s.now = 1300.0;
    s.tick();
    s.now = 1600.0;  // equal to the limit: goes on
    s.tick();
    QVERIFY(w.timer_timer->isActive());
    QCOMPARE(w.timer_label_runtime->text(), QString("600.000"));
    s.now = 1600.25;
    s.tick();
    QVERIFY(!w.timer_timer->isActive());
    QVERIFY(!w.ros_mouse_speed_timer->isActive());
    QCOMPARE(w.timer_label_totaltime->text(), QString("600.250"));
    QCOMPARE(w.timer_label_runtime->text(), QString("600.000"));  // not on the stopping tick
    QCOMPARE(s.f.info_boxes.size(), std::size_t(1));
    QCOMPARE(s.f.info_boxes[0].title, QString("达到时间上限"));
    QCOMPARE(s.f.info_boxes[0].text, QString("迷宫总时间超过上限600，计时已停止。"));

    // After a reset a lower limit, confirmed while the clock runs, stops it at once.
    QTest::mouseClick(w.timer_btn_reset, Qt::LeftButton);
    emit w.startsignal(1, s.now);
    s.now = 1900.0;
    s.tick();
    QVERIFY(w.timer_timer->isActive());
    w.timer_totaltime_limit = 240;
    s.now = 1900.01;
    s.tick();
    QVERIFY(!w.timer_timer->isActive());
    QCOMPARE(s.f.info_boxes.back().text, QString("迷宫总时间超过上限240，计时已停止。"));
    QCOMPARE(s.f.info_boxes.size(), std::size_t(2));
}

void ContestWindowTest::touches_and_touch_limit() {
    ContestStation s;
    Mydemo& w = *s.w;
    // Touch at the limit while armed: the message, and the clock stays armed.
    w.timer_touch_limit = 1;
    QTest::mouseClick(w.timer_btn_touch, Qt::LeftButton);
    QCOMPARE(s.f.info_boxes.size(), std::size_t(1));
    QCOMPARE(s.f.info_boxes[0].title, QString("达到碰触上限"));
    QCOMPARE(s.f.info_boxes[0].text, QString("碰触次数达到上限1，计时已停止。"));
    QCOMPARE(s.kills(), 0);  // the contest program did not run
    emit w.startsignal(1, s.now);
    QVERIFY(w.timer_timer->isActive());
    QTest::mouseClick(w.timer_btn_reset, Qt::LeftButton);

    w.timer_touch_limit = 3;
    QTest::mouseClick(w.timer_btn_start, Qt::LeftButton);
    QVERIFY(s.f.wait_started("contest.py"));
    emit w.startsignal(1, s.now);
    QTest::mouseClick(w.timer_btn_touch, Qt::LeftButton);
    QVERIFY(w.timer_btn_start->isEnabled());
    QCOMPARE(w.process_script->state(), QProcess::NotRunning);  // stopped by the touch
    QCOMPARE(s.kills(), 1);
    QCOMPARE(w.timer_label_touch->text(), QString("1"));
    QTest::mouseClick(w.timer_btn_touch, Qt::LeftButton);
    QVERIFY(w.timer_timer->isActive());
    QTest::mouseClick(w.timer_btn_touch, Qt::LeftButton);  // the third touch stops the clock
    QVERIFY(!w.timer_timer->isActive());
    QCOMPARE(s.f.info_boxes.size(), std::size_t(2));
    QCOMPARE(s.f.info_boxes[1].text, QString("碰触次数达到上限3，计时已停止。"));
    QTest::mouseClick(w.timer_btn_touch, Qt::LeftButton);  // beyond the limit: no message
    QCOMPARE(s.f.info_boxes.size(), std::size_t(2));
    QCOMPARE(w.timer_label_touch->text(), QString("4"));
    QCOMPARE(s.kills(), 1);
}

void ContestWindowTest::reset_restores_everything() {
    ContestStation s;
    Mydemo& w = *s.w;
    s.now = 5.5;
    QTest::mouseClick(w.timer_btn_start, Qt::LeftButton);
    QVERIFY(s.f.wait_started("contest.py"));
    emit w.startsignal(1, s.now);
    s.now = 9.0;
    s.tick();
    QTest::mouseClick(w.timer_btn_touch, Qt::LeftButton);
    emit w.endsignal(s.now);
    w.timer_startsignal_flag = 0;
    w.score2_flag = 1;
    w.score_label_2->setStyleSheet("background-color:green");
    w.score_label_2->setText("(3, 4)");
    w.mouse_plaintext_walls->appendPlainText("( 0, 1), 1101");
    QTest::mouseClick(w.timer_btn_start, Qt::LeftButton);  // contest.py runs again
    QVERIFY(s.f.wait_started("contest.py"));
    w.mouse_label_lv->setText("0.42");  // no speed tick runs before the reset

    QTest::mouseClick(w.timer_btn_reset, Qt::LeftButton);
    QCOMPARE(s.labels(), QStringList({"0.000", "0.000", "0.000", "0.000", "0.000", "0"}));
    QVERIFY(w.timer_btn_start->isEnabled());
    QVERIFY(!w.timer_timer->isActive());
    QVERIFY(!w.ros_mouse_speed_timer->isActive());
    QCOMPARE(w.timer_clock.state(), contest::ContestClock::State::armed);
    QCOMPARE(w.timer_clock.run_id(), std::string("0"));
    QVERIFY(w.timer_clock.scores().empty());
    QCOMPARE(w.timer_startsignal_flag, 1);
    for (QLabel* l : {w.score_label_1, w.score_label_2, w.score_label_3, w.score_label_4})
        QCOMPARE(l->styleSheet(), QString("background-color:rgb(235, 235, 235)"));
    QCOMPARE(w.score_label_2->text(), QString("(3, 4)"));
    QCOMPARE(w.score2_flag, 0);
    QCOMPARE(w.mouse_plaintext_walls->toPlainText(), QString());
    QCOMPARE(w.mouse_label_lv->text(), QString("0.42"));
    QCOMPARE(w.process_script->state(), QProcess::NotRunning);
    QCOMPARE(s.kills(), 2);  // the touch and the reset
    QTest::mouseClick(w.timer_btn_reset, Qt::LeftButton);
    QCOMPARE(s.kills(), 2);  // nothing running: no kill command

    // A goal event straight after a reset scores minus the reward.
    emit w.endsignal(s.now);
    QCOMPARE(w.timer_label_currentscore->text(), QString("-5.000"));
    QCOMPARE(w.timer_label_bestscore->text(), QString("-5.000"));
}

void ContestWindowTest::speed_display() {
    ContestStation s;
    Mydemo& w = *s.w;
    QTest::mouseClick(w.timer_btn_start, Qt::LeftButton);
    w.current_speed_x = -0.236;
    w.current_speed_z = -0.001;
    QTRY_COMPARE_WITH_TIMEOUT(w.mouse_label_lv->text(), QString("0.24"), 10000);
    QTRY_COMPARE_WITH_TIMEOUT(w.mouse_label_rv->text(), QString("-0.00"), 10000);
    w.current_speed_z = 1.005;
    QTRY_COMPARE_WITH_TIMEOUT(w.mouse_label_rv->text(), QString("1.00"), 10000);
    QCOMPARE(w.timer_label_totaltime->text(), QString("0.000"));  // no start event yet
}

namespace {
// Counts the paint events of the widgets it watches that reach into the area of `target`.
class PaintCounter : public QObject {
public:
    explicit PaintCounter(QWidget* target) : target(target) {}
    QWidget* target;
    int paints = 0;
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() != QEvent::Paint) return false;
        auto* w = static_cast<QWidget*>(o);
        const QRect area(target->mapTo(w->window(), QPoint(0, 0)) -
                             (w->isWindow() ? QPoint(0, 0) : w->mapTo(w->window(), QPoint(0, 0))),
                         target->size());
        if (static_cast<QPaintEvent*>(e)->region().intersects(area)) ++paints;
        return false;
    }
};

// Counts the layout passes that the window's widgets are asked for.
class LayoutCounter : public QObject {
public:
    int requests = 0;
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::LayoutRequest) ++requests;
        return false;
    }
};
}  // namespace

void ContestWindowTest::clock_tick_repaints_only_the_clock() {
    ContestStation s;
    Mydemo& w = *s.w;
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QTest::mouseClick(w.timer_btn_start, Qt::LeftButton);
    emit w.startsignal(1, s.now);
    s.now += 1.25;
    s.tick();
    QTRY_COMPARE_WITH_TIMEOUT(w.timer_label_totaltime->text(), QString("1.250"), 10000);
    // The speed labels show the robot standing still from now on: their texts stay.
    QTRY_COMPARE_WITH_TIMEOUT(w.mouse_label_rv->text(), QString("0.00"), 10000);
    QApplication::processEvents();

    // What is under the clock label is not painted for a tick, and a tick lays nothing out.
    PaintCounter under(w.timer_label_totaltime), clock(w.timer_label_totaltime);
    LayoutCounter layouts;
    qApp->installEventFilter(&layouts);
    for (QWidget* widget :
         {static_cast<QWidget*>(w.groupbox1), w.centralWidget(), static_cast<QWidget*>(&w)})
        widget->installEventFilter(&under);
    w.timer_label_totaltime->installEventFilter(&clock);
    for (int i = 0; i < 5; ++i) {
        s.now += 0.01;
        s.tick();
        QApplication::processEvents();
        QTest::qWait(20);
    }
    QTRY_VERIFY_WITH_TIMEOUT(clock.paints > 0, 10000);
    QCOMPARE(layouts.requests, 0);
    QTest::qWait(250);  // the speed display writes its labels too
    QCOMPARE(under.paints, 0);
    qApp->removeEventFilter(&layouts);

    // The clock labels keep the sizes that the timer grid gives them.
    for (QLabel* label : {w.timer_label_totaltime, w.timer_label_mazetime, w.timer_label_runtime}) {
        const QRect kept = label->geometry();
        label->setMinimumSize(0, 0);
        label->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        for (QWidget* p = label->parentWidget(); p; p = p->parentWidget())
            if (p->layout()) p->layout()->activate();
        QCOMPARE(label->geometry(), kept);
        label->setFixedSize(kept.size());
    }

    // The opaque labels, the clock's painted from their digits laid out once, show exactly
    // what see-through ones that paint themselves showed.
    const QList<QLabel*> clock_labels = {w.timer_label_totaltime, w.timer_label_mazetime,
                                         w.timer_label_runtime};
    for (QLabel* label : clock_labels + QList<QLabel*>{w.mouse_label_lv, w.mouse_label_rv}) {
        const bool digits = clock_labels.contains(label);
        QCOMPARE(station::digit_painter_of(label) != nullptr, digits);
        const QRect area(label->mapTo(&w, QPoint(0, 0)), label->size());
        const QImage opaque = w.grab(area).toImage();
        QVERIFY(label->autoFillBackground());
        delete station::digit_painter_of(label);
        label->setAutoFillBackground(false);
        const QImage see_through = w.grab(area).toImage();
        label->setAutoFillBackground(true);
        if (digits) QVERIFY(station::paint_digits_laid_out_once(label));
        QVERIFY(!opaque.isNull());
        QVERIFY2(opaque == see_through, qPrintable(label->objectName()));
    }
}

void ContestWindowTest::score_record_in_file_and_on_server() {
    evaltest::TempDir data;
    evaltest::ServerProcess server(data.path());
    ContestStation s(server.base());
    Mydemo& w = *s.w;
    s.f.write("score.txt", "kept\n");

    QTest::mouseClick(w.timer_btn_save, Qt::LeftButton);  // right after start-up
    QVERIFY2(
        w.process_score->waitForFinished(30000),
        qPrintable(w.process_score->program() + " did not end: " + w.process_score->errorString()));
    s.now = 1700000000.5;
    QTest::mouseClick(w.timer_btn_start, Qt::LeftButton);
    s.now = 100.0;
    emit w.startsignal(1, s.now);
    s.now = 112.5;
    s.tick();
    w.score1 = {7, 7};
    w.score3_flag = 1;
    emit w.endsignal(s.now);  // 12.5 - 5
    QVERIFY2(
        w.process_score->waitForFinished(30000),
        qPrintable(w.process_score->program() + " did not end: " + w.process_score->errorString()));
    s.now = 160.0;
    emit w.startsignal(1, s.now);
    s.now = 200.0;
    s.tick();
    QTest::mouseClick(w.timer_btn_touch, Qt::LeftButton);
    emit w.endsignal(s.now);  // 60 / 30 + 40 + 0
    QVERIFY2(
        w.process_score->waitForFinished(30000),
        qPrintable(w.process_score->program() + " did not end: " + w.process_score->errorString()));

    const QByteArray file = s.f.read("score.txt");
    QVERIFY(file.startsWith("kept\n"));
    const QStringList lines = record_lines(file.mid(5));
    QCOMPARE(lines.size(), 42);
    QCOMPARE(lines[3], QString("MazeTime    :0.000s"));  // saved right after start-up
    QCOMPARE(lines[8], QString("AllScores   :[]"));
    QCOMPARE(lines.mid(29, 13).join('\n'), QString("~~~~~~~~~~record~~~~~~~~~~\n"
                                                   "TotalTime   :100.000s\n"
                                                   "MazeTime    :60.000s\n"
                                                   "RunTime     :40.000s\n"
                                                   "CurrentScore:42.000s\n"
                                                   "Touch       :1\n"
                                                   "BestScore   :7.500s\n"
                                                   "AllScores   :[7.5, 42.0]\n"
                                                   "Score1(7, 7) :0\n"
                                                   "Score2(0, 1) :0\n"
                                                   "Score3(0, 1) :1\n"
                                                   "Score4(0, 1) :0\n"
                                                   "~~~~~~~~~~~end~~~~~~~~~~~"));
    QStringList ids;
    for (int i : {0, 14, 28}) {
        const auto m = date_line.match(lines[i]);
        QVERIFY2(m.hasMatch(), qPrintable(lines[i]));
        ids << m.captured(3);
    }
    QCOMPARE(ids, QStringList({"0", "5", "5"}));

    // The server got the same three records, byte for byte.
    const std::string received = evaltest::read_file(data.path() / "scores" / "alice.txt");
    QCOMPARE(QByteArray::fromStdString(received), file.mid(5));
}

void ContestWindowTest::score_file_unwritable() {
    evaltest::TempDir data;
    evaltest::ServerProcess server(data.path());
    ContestStation s(server.base());
    Mydemo& w = *s.w;
    QVERIFY(QDir(s.f.path("")).mkdir("score.txt"));  // a folder: cannot be appended to
    emit w.endsignal(s.now);
    QCOMPARE(w.timer_label_currentscore->text(), QString("-5.000"));  // the score stands
    QCOMPARE(s.f.notices.size(), std::size_t(1));
    QCOMPARE(s.f.notices[0].title, QString("成绩保存失败"));
    QVERIFY(s.f.notices[0].text.contains("score.txt"));
    QVERIFY(s.f.info_boxes.empty());
    QVERIFY(w.score_uploads->queue().empty());  // nothing sent
    QCOMPARE(w.process_score->state(), QProcess::NotRunning);

    // The real box does not wait for the user: the goal handler has returned when it shows,
    // and a second failure reuses it.
    station::set_notice_box(nullptr);
    emit w.endsignal(s.now);
    emit w.endsignal(s.now);
    QCOMPARE(QApplication::activeModalWidget(), nullptr);
    QList<QMessageBox*> boxes;
    for (QMessageBox* b : w.findChildren<QMessageBox*>())
        if (b->windowTitle() == "成绩保存失败") boxes << b;
    QCOMPARE(boxes.size(), 1);
    QVERIFY(QTest::qWaitForWindowExposed(boxes[0]));
    QVERIFY(boxes[0]->grab().save(test_support::arena_qenv("ARENA_ARTIFACTS_DIR") +
                                  "/score_file_notice.png"));
    QCOMPARE(w.timer_clock.scores().size(), std::size_t(3));
    boxes[0]->close();
    QVERIFY(!std::filesystem::exists(data.path() / "scores" / "alice.txt"));
}

// Records that could not be written wait, unchanged, for a later save: a press of Save then
// writes and sends them as they were (not the times that ran on), a goal writes them before its
// own, and once none waits a press writes the values of now.
void ContestWindowTest::failed_records_are_saved_later_as_they_were() {
    evaltest::TempDir data;
    evaltest::ServerProcess server(data.path());
    ContestStation s(server.base());
    Mydemo& w = *s.w;
    const QString score_file = s.f.path("score.txt");
    QVERIFY(QDir().mkdir(score_file));  // a folder: cannot be appended to
    emit w.startsignal(1, s.now);
    s.now += 532.761;
    emit w.endsignal(s.now);
    QCOMPARE(w.score_uploads->unsaved().size(), std::size_t(1));
    const std::string first = w.score_uploads->unsaved()[0];
    QVERIFY(
        QString::fromStdString(first).contains("TotalTime   :532.761s\n"
                                               "MazeTime    :0.000s\n"
                                               "RunTime     :532.761s\n"));
    QCOMPARE(s.f.notices.size(), std::size_t(1));
    for (const char* part : {"score.txt", "有 1 条成绩记录", "按“保存”", "原样"})
        QVERIFY2(s.f.notices[0].text.contains(QString::fromUtf8(part)),
                 qPrintable(s.f.notices[0].text));

    s.now += 4.6;  // the clock runs on
    s.tick();
    QTest::mouseClick(w.timer_btn_save, Qt::LeftButton);  // still a folder: nothing new waits
    QCOMPARE(w.score_uploads->unsaved().size(), std::size_t(1));
    emit w.startsignal(1, s.now);
    s.now += 10;
    emit w.endsignal(s.now);  // its own record waits behind the first
    QCOMPARE(w.score_uploads->unsaved().size(), std::size_t(2));
    QCOMPARE(w.score_uploads->unsaved()[0], first);
    const std::string second = w.score_uploads->unsaved()[1];
    QVERIFY(s.f.notices.back().text.contains(QString::fromUtf8("有 2 条成绩记录")));
    QVERIFY(w.score_uploads->queue().empty());

    s.now += 20;
    s.tick();
    QVERIFY(QDir().rmdir(score_file));
    QTest::mouseClick(w.timer_btn_save, Qt::LeftButton);
    QCOMPARE(s.f.read("score.txt"), QByteArray::fromStdString(first + second));
    QVERIFY(w.score_uploads->unsaved().empty());
    QTest::mouseClick(w.timer_btn_save, Qt::LeftButton);  // now the values of now
    const QStringList records = file_records(s.f.read("score.txt"));
    QCOMPARE(records.size(), 3);
    QVERIFY2(records[2].contains("TotalTime   :567.361s\n"), qPrintable(records[2]));
    QVERIFY(QTest::qWaitFor([&] { return w.score_uploads->queue().empty(); }, 30000));
    QCOMPARE(QByteArray::fromStdString(evaltest::read_file(data.path() / "scores" / "alice.txt")),
             s.f.read("score.txt"));
}

// A record that score.txt could not take is not lost with the station: the close writes it
// there once more and sends it.
void ContestWindowTest::unsaved_records_are_kept_at_close() {
    evaltest::TempDir data;
    evaltest::ServerProcess server(data.path());
    ContestStation s(server.base());
    Mydemo& w = *s.w;
    const QString score_file = s.f.path("score.txt");
    QVERIFY(QDir().mkdir(score_file));
    emit w.startsignal(1, s.now);
    s.now += 12.5;
    emit w.endsignal(s.now);
    QCOMPARE(w.score_uploads->unsaved().size(), std::size_t(1));
    const std::string record = w.score_uploads->unsaved()[0];
    QVERIFY(w.score_uploads->queue().empty());
    QVERIFY(QDir().rmdir(score_file));  // room again, but nobody presses 保存
    s.f.stop();
    s.w = nullptr;
    QCOMPARE(s.f.read("score.txt"), QByteArray::fromStdString(record));
    QCOMPARE(evaltest::read_file(data.path() / "scores" / "alice.txt"), record);
}

// A close while a record is in no file asks, in the real box: 重试 while both files still refuse
// asks again; once they take it the window goes with the record in both. A signal's close asks
// nothing and leaves the record's whole text on standard error.
void ContestWindowTest::records_in_no_file_are_asked_about_at_the_close() {
    const auto asked = [](const std::function<void(QDialog*, int)>& act) {
        auto* poll = new QTimer;
        poll->setInterval(20);
        auto boxes = std::make_shared<int>(0);
        auto acted = std::make_shared<QPointer<QDialog>>();
        QObject::connect(poll, &QTimer::timeout, [=] {
            for (QWidget* top : QApplication::topLevelWidgets()) {
                auto* box = qobject_cast<QDialog*>(top);
                if (!box || box->objectName() != "unfiled_records_box" || !box->isVisible() ||
                    box == *acted || !box->windowHandle() || !box->windowHandle()->isExposed())
                    continue;
                *acted = box;
                act(box, ++*boxes);
            }
        });
        poll->start();
        return std::make_pair(std::unique_ptr<QTimer>(poll), boxes);
    };
    const auto press = [](QDialog* box, const char* name) {
        if (auto* b = box->findChild<QPushButton*>(name)) QTest::mouseClick(b, Qt::LeftButton);
    };
    for (const bool by_signal : {false, true}) {
        ContestStation s;
        Mydemo& w = *s.w;
        const QString score = s.f.path("score.txt"), outbox = s.f.path("score_unsent.txt");
        QVERIFY(QDir().mkdir(score) && QDir().mkdir(outbox));  // neither can be written
        emit w.endsignal(s.now);
        QCOMPARE(w.score_uploads->unsaved().size(), std::size_t(1));
        const std::string record = w.score_uploads->unsaved()[0];
        QString said;
        auto [poll, boxes] = asked([&](QDialog* box, int n) {
            said = box->findChild<QLabel*>()->text();
            if (n == 2) QVERIFY(QDir().rmdir(score) && QDir().rmdir(outbox));
            press(box, "retry");
        });
        if (by_signal) {
            StderrCapture err;
            QVERIFY(w.close_unasked());
            s.f.stop();
            s.w = nullptr;
            QCOMPARE(*boxes, 0);
            QVERIFY2(err.text().contains("1 条既没有写入 score.txt") &&
                         err.text().contains(QString::fromStdString(record)),
                     qPrintable(err.text()));
            continue;
        }
        QVERIFY(w.close());
        QCOMPARE(*boxes, 2);
        QVERIFY2(said.contains("1 条成绩记录既没有写入 score.txt"), qPrintable(said));
        QVERIFY(!w.isVisible());
        QCOMPARE(s.f.read("score.txt"), QByteArray::fromStdString(record));
        QVERIFY(s.f.read("score_unsent.txt").contains(QByteArray::fromStdString(record)));
    }
}

void ContestWindowTest::score_uploads_in_order_through_slow_silent_refusing_servers() {
    using Kind = evaltest::ScriptedServer::Kind;
    evaltest::ScriptedServer server({Kind::reply, 200, "1", 700});  // slow, within the limit
    ContestStation s(server.base());
    Mydemo& w = *s.w;
    QVERIFY(w.server_time_limit_seconds <= 30);
    w.server_time_limit_seconds = 2;
    StderrCapture err;
    const auto goal = [&] {
        s.now += 1;
        s.tick();
        emit w.endsignal(s.now);
    };
    const auto all_sent = [&] {
        return QTest::qWaitFor([&] { return w.score_uploads->queue().empty(); }, 30000);
    };
    const auto waiting = [&] {  // after a failure, waiting for the next record
        return QTest::qWaitFor(
            [&] {
                return !w.score_uploads->queue().in_flight() &&
                       w.process_score->state() == QProcess::NotRunning;
            },
            30000);
    };
    const auto queue_seen = [&] {
        return QString("%1 record(s) queued, one in flight: %2, curl running: %3")
            .arg(w.score_uploads->queue().size())
            .arg(w.score_uploads->queue().in_flight())
            .arg(w.process_score->state() != QProcess::NotRunning);
    };

    goal();
    goal();  // while the first is still in flight
    QCOMPARE(w.score_uploads->queue().size(), std::size_t(2));
    QVERIFY2(all_sent(), qPrintable(queue_seen()));

    server.set_answer({Kind::silent});
    goal();
    QTRY_COMPARE_WITH_TIMEOUT(server.requests().size(), std::size_t(3), 10000);
    goal();  // comes while the silent server holds the third: it is tried again at once
    QVERIFY2(waiting(), qPrintable(queue_seen()));
    QCOMPARE(w.score_uploads->queue().size(), std::size_t(2));
    QCOMPARE(server.requests().size(), std::size_t(4));
    QVERIFY(!s.f.notices.empty());
    for (const InfoBox& notice : s.f.notices) QCOMPARE(notice.title, QString("成绩上传失败"));
    QVERIFY2(s.f.notices.back().text.contains("现有 2 条成绩记录等待上传"),
             qPrintable(s.f.notices.back().text));

    server.set_answer({Kind::reply, 503, "busy for the test\n"});  // may pass: kept
    goal();
    QVERIFY2(waiting(), qPrintable(queue_seen()));
    QCOMPARE(w.score_uploads->queue().size(), std::size_t(3));
    for (const InfoBox& notice : s.f.notices) QCOMPARE(notice.title, QString("成绩上传失败"));
    QVERIFY2(s.f.notices.back().text.contains("现有 3 条成绩记录等待上传"),  // the count follows
             qPrintable(s.f.notices.back().text));
    QVERIFY2(err.text().contains("busy for the test"), qPrintable(err.text()));
    QVERIFY(err.text().contains("503"));

    server.set_answer({});
    goal();
    QVERIFY2(all_sent(), qPrintable(queue_seen()));
    QCOMPARE(err.text().count("未能上传到"), 3);
    QVERIFY(w.score_uploads->queue().set_aside().empty());
    // The window says that the records that waited have gone.
    QCOMPARE(s.f.notices.back().title, QString("成绩已补传"));
    QVERIFY2(s.f.notices.back().text.contains("4 条已补传到"), qPrintable(s.f.notices.back().text));
    QCOMPARE(s.f.read("score_unsent.txt"), first_outbox_line);  // nothing waits

    // Every record arrived once, in the order of score.txt, under the user's name.
    const QStringList records = file_records(s.f.read("score.txt"));
    QCOMPARE(records.size(), 6);
    QCOMPARE(arrived_records(server), records);
    QVERIFY(s.f.info_boxes.empty());
}

void ContestWindowTest::score_refused_for_good_is_set_aside() {
    using Kind = evaltest::ScriptedServer::Kind;
    evaltest::ScriptedServer server;
    // The first record is refused, slowly, so that the two after it wait behind it.
    server.queue_answers({{Kind::reply, 400, "run 125 is not registered\n", 500}});
    ContestStation s(server.base());
    Mydemo& w = *s.w;
    StderrCapture err;
    const auto run = [&](double now) {  // a run identifier from the clock, then a goal
        s.now = now;
        w.timer_clock.start_run();
        emit w.endsignal(s.now);
    };
    const auto settled = [&] {
        return QTest::qWaitFor(
            [&] {
                return !w.score_uploads->queue().in_flight() &&
                       w.process_score->state() == QProcess::NotRunning;
            },
            30000);
    };
    run(1700000000.125);
    run(1700000000.25);
    run(1700000000.5);
    QCOMPARE(w.score_uploads->queue().size(), std::size_t(3));
    QVERIFY(settled());
    QVERIFY(w.score_uploads->queue().empty());
    QStringList records = file_records(s.f.read("score.txt"));
    QCOMPARE(records.size(), 3);  // the refused one too
    QCOMPARE(arrived_records(server), records.mid(1));
    QCOMPARE(server.requests().size(), std::size_t(3));  // the refused one once
    QCOMPARE(w.score_uploads->queue().set_aside().size(), std::size_t(1));
    QVERIFY(QString::fromStdString(w.score_uploads->queue().set_aside()[0].record)
                .startsWith(records[0]));
    // Said in the window with its run and the server's reason; nothing else was shown.
    QCOMPARE(s.f.notices.size(), std::size_t(1));
    QCOMPARE(s.f.notices[0].title, QString("成绩被服务器拒收"));
    for (const char* part : {"运行 Id:125（", "HTTP 400", "run 125 is not registered", "score.txt"})
        QVERIFY2(s.f.notices[0].text.contains(part), qPrintable(s.f.notices[0].text));
    QVERIFY2(err.text().contains("拒收了运行 Id:125（"), qPrintable(err.text()));

    // A 5xx and no answer may pass: the record waits at the head and goes with the next.
    w.server_time_limit_seconds = 2;
    server.queue_answers({{Kind::reply, 502, "gateway down\n"}, {Kind::silent}});
    run(1700000001.75);
    QVERIFY(settled());
    QCOMPARE(w.score_uploads->queue().size(), std::size_t(1));
    QCOMPARE(s.f.notices.back().title, QString("成绩上传失败"));
    run(1700000002.0);  // the 5xx one goes first, gets no answer and waits again
    QVERIFY(settled());
    QCOMPARE(w.score_uploads->queue().size(), std::size_t(2));
    // A later refusal: the window names both runs.
    server.queue_answers({{Kind::reply, 422, "no such run\n"}});
    run(1700000003.375);
    QVERIFY(settled());
    QVERIFY(w.score_uploads->queue().empty());
    const auto refusal =
        std::find_if(s.f.notices.rbegin(), s.f.notices.rend(),
                     [](const InfoBox& n) { return n.title == "成绩被服务器拒收"; });
    QVERIFY(refusal != s.f.notices.rend() && refusal != s.f.notices.rbegin());
    for (const char* part : {"拒收了 2 条成绩记录", "运行 Id:125（", "运行 Id:75（",
                             "HTTP 422；服务器回答：no such run"})
        QVERIFY2(refusal->text.contains(part), qPrintable(refusal->text));
    QCOMPARE(s.f.notices.back().title, QString("成绩已补传"));
    QVERIFY2(s.f.notices.back().text.contains("2 条已补传到") &&
                 s.f.notices.back().text.contains("1 条被服务器拒收"),
             qPrintable(s.f.notices.back().text));
    records = file_records(s.f.read("score.txt"));
    QCOMPARE(records.size(), 6);
    QCOMPARE(arrived_records(server),
             QStringList({records[1], records[2], records[4], records[5]}));
    QVERIFY(s.f.info_boxes.empty());
}

void ContestWindowTest::close_waits_only_the_bound() {
    using Kind = evaltest::ScriptedServer::Kind;
    evaltest::ScriptedServer server({Kind::silent});
    ContestStation s(server.base());
    Mydemo& w = *s.w;
    QVERIFY(w.score_uploads->close_wait_ms() <= 10000);
    w.score_uploads->set_close_wait_ms(1500);  // curl's own limit stays 30 s
    StderrCapture err;
    emit w.endsignal(s.now);
    emit w.endsignal(s.now);
    QTRY_COMPARE_WITH_TIMEOUT(server.requests().size(), std::size_t(1), 10000);
    QElapsedTimer took;
    took.start();
    s.f.stop();
    s.w = nullptr;
    QVERIFY2(took.elapsed() < 10000, qPrintable(QString::number(took.elapsed())));
    QVERIFY2(
        err.text().contains("2 条成绩记录在工作站关闭前未上传。\n2 条已保存在 score_unsent.txt "
                            "中，下次启动时先上传："),
        qPrintable(err.text()));
    const QStringList records = file_records(s.f.read("score.txt"));
    QCOMPARE(records.size(), 2);
    QVERIFY(s.f.read("score_unsent.txt").startsWith("score records not yet sent, format 3\n"));

    // The next start, with the server answering: the two go first, in order, once each, under
    // the name of the user who made them; then the new record.
    server.set_answer({});
    Mydemo& again = s.f.start();
    s.w = &again;
    again.username = "bob";
    QTRY_COMPARE_WITH_TIMEOUT(server.accepted_bodies().size(), std::size_t(2), 30000);
    QCOMPARE(arrived_records(server), records);
    again.ui_enable_init(0);
    emit again.endsignal(s.now);
    QTRY_VERIFY_WITH_TIMEOUT(
        again.score_uploads->queue().empty() && server.accepted_bodies().size() == 3, 30000);
    QCOMPARE(QString::fromStdString(server.accepted_bodies()[2]).section('&', 0, 0),
             QString("username=bob"));
    QCOMPARE(file_records(s.f.read("score.txt")).size(), 3);
    QCOMPARE(s.f.read("score_unsent.txt"), first_outbox_line);  // nothing waits
    QCOMPARE(server.requests().size(), std::size_t(4));         // the silent one, then one each
    // Said once in the window: how many of the earlier run's records went, and whose.
    QCOMPARE(s.f.notices.size(), std::size_t(1));
    QCOMPARE(s.f.notices[0].title, QString("成绩已补传"));
    QVERIFY2(s.f.notices[0].text.contains("上次运行留下的成绩记录已处理完：2 条已补传到 " +
                                          QString::fromStdString(server.base()) +
                                          "/mzhub/uploadscore/（用户“alice” 2 条）"),
             qPrintable(s.f.notices[0].text));
}

// A file of unsent records that cannot be read whole: said in the window, moved aside with
// every byte, nothing of it sent (a damaged file could send again what went before); the
// station runs on.
void ContestWindowTest::broken_outbox_is_said_and_kept() {
    evaltest::ScriptedServer server;
    StationFixture f;
    const QByteArray record = "Thu Dec 17 05:15:30 2026  Id:375\nrecord\n";
    const QByteArray broken = "score records not yet sent, format 1\nuser 5\nalice\nrecord " +
                              QByteArray::number(record.size()) + "\n" + record + "\nuser 3\nbo";
    f.write("score_unsent.txt", broken);
    f.set_base_server(server.base());
    Mydemo& w = f.start();
    QVERIFY(w.score_uploads->queue().empty());
    QCOMPARE(f.notices.size(), std::size_t(1));
    QCOMPARE(f.notices[0].title, QString("未上传成绩记录文件"));
    QVERIFY2(f.notices[0].text.contains("score_unsent.txt.broken-"), qPrintable(f.notices[0].text));
    QVERIFY2(f.notices[0].text.contains("其中的记录本次没有上传"), qPrintable(f.notices[0].text));
    const QStringList aside = QDir(f.path("")).entryList({"score_unsent.txt.broken-*"});
    QCOMPARE(aside.size(), 1);
    QCOMPARE(f.read(aside[0]), broken);
    QVERIFY(!QFile::exists(f.path("score_unsent.txt")));
    QTest::qWait(500);
    QVERIFY(server.requests().empty());
}

void ContestWindowTest::wrong_address_keeps_records_until_reload_data() {
    QTest::addColumn<int>("status");     // the scripted answer; 0: the real server, a wrong path
    QTest::addColumn<QString>("check");  // a part of what the notice says to check
    QTest::newRow("wrong path 404") << 0 << "没有成绩上传接口";
    QTest::newRow("login 401") << 401 << "要求登录或拒绝访问";
    QTest::newRow("login expired 403") << 403 << "要求登录或拒绝访问";
    QTest::newRow("moved 301") << 301 << "已被转到别处";
    QTest::newRow("moved 308") << 308 << "已被转到别处";
    QTest::newRow("method 405") << 405 << "没有成绩上传接口";
}

// An answer that says the address, the route or the login is wrong keeps the records at the
// head; once config.ini is mended and reloaded, each goes once, in order.
void ContestWindowTest::wrong_address_keeps_records_until_reload() {
    QFETCH(int, status);
    QFETCH(QString, check);
    evaltest::TempDir data;
    evaltest::ServerProcess server(data.path());
    evaltest::ScriptedServer scripted(
        {evaltest::ScriptedServer::Kind::reply, status, "<html>login or moved</html>\n"});
    const QByteArray wrong =
        QByteArray::fromStdString(status == 0 ? server.base() + "/contest/score" : scripted.base());
    ContestStation s(wrong.toStdString());
    Mydemo& w = *s.w;
    StderrCapture err;
    emit w.endsignal(s.now);
    QTRY_VERIFY_WITH_TIMEOUT(w.score_uploads->queue().waiting(), 30000);
    emit w.endsignal(s.now);  // goes with the first, which is tried again, and waits behind it
    QTRY_VERIFY_WITH_TIMEOUT(
        w.score_uploads->queue().waiting() && w.score_uploads->queue().size() == 2, 30000);
    QVERIFY(w.score_uploads->queue().set_aside().empty());
    QVERIFY(!std::filesystem::exists(data.path() / "scores" / "alice.txt"));
    QVERIFY(!s.f.notices.empty());
    QCOMPARE(s.f.notices[0].title, QString("成绩上传失败"));
    const QString text = s.f.notices.back().text;
    const QString url = QString::fromUtf8(wrong) + "/mzhub/uploadscore/";
    for (const QString& part : {url, QString("HTTP %1").arg(status == 0 ? 404 : status), check,
                                QString("base_server"), QString("现有 2 条成绩记录等待上传")})
        QVERIFY2(text.contains(part), qPrintable(text + "\n--- " + part));
    QVERIFY2(err.text().contains(url), qPrintable(err.text()));
    QVERIFY(s.f.read("score_unsent.txt").contains("record"));

    // 文件 > 重载配置 with the right address: both go at once, once each, in order.
    QByteArray config = s.f.read("config.ini");
    config.replace("base_server = " + wrong,
                   "base_server = " + QByteArray::fromStdString(server.base()));
    s.f.write("config.ini", config);
    w.file_action_reloadconfig->trigger();
    QTRY_VERIFY_WITH_TIMEOUT(w.score_uploads->queue().empty(), 30000);
    QCOMPARE(QByteArray::fromStdString(evaltest::read_file(data.path() / "scores" / "alice.txt")),
             s.f.read("score.txt"));
    QCOMPARE(file_records(s.f.read("score.txt")).size(), 2);
    QCOMPARE(s.f.notices.back().title, QString("成绩已补传"));
    QVERIFY2(s.f.notices.back().text.contains(
                 "2 条已补传到 " + QString::fromStdString(server.base()) + "/mzhub/uploadscore/。"),
             qPrintable(s.f.notices.back().text));
    QVERIFY(s.f.info_boxes.empty());
    QCOMPARE(s.f.read("score_unsent.txt"), first_outbox_line);  // nothing waits
}

// Records that wait go again on their own, with no new record; the window's notice keeps
// the count while it is open, stays closed once closed, and says when they have gone.
void ContestWindowTest::waiting_records_go_by_themselves() {
    using Kind = evaltest::ScriptedServer::Kind;
    evaltest::ScriptedServer server;
    server.queue_answers({{Kind::reply, 503, "busy\n"}, {Kind::reply, 503, "busy\n"}});
    ContestStation s(server.base());
    Mydemo& w = *s.w;
    station::set_notice_box(nullptr);  // the real boxes
    const auto box = [&w](const QString& title) -> QMessageBox* {
        for (QMessageBox* b : w.findChildren<QMessageBox*>())
            if (b->windowTitle() == title && b->isVisible()) return b;
        return nullptr;
    };
    emit w.endsignal(s.now);
    QTRY_VERIFY_WITH_TIMEOUT(w.score_uploads->queue().waiting(), 30000);
    QMessageBox* failed = box("成绩上传失败");
    QVERIFY(failed);
    QVERIFY2(failed->text().contains("现有 1 条"), qPrintable(failed->text()));
    emit w.endsignal(s.now);  // the first goes again with it, is refused again, and both wait
    QTRY_VERIFY_WITH_TIMEOUT(w.score_uploads->queue().waiting() && server.requests().size() == 2,
                             30000);
    QCOMPARE(box("成绩上传失败"), failed);
    QVERIFY2(failed->text().contains("现有 2 条"), qPrintable(failed->text()));
    QVERIFY(QTest::qWaitForWindowExposed(failed));
    QVERIFY(failed->grab().save(test_support::arena_qenv("ARENA_ARTIFACTS_DIR") +
                                "/score_upload_notice.png"));
    failed->close();
    QTRY_VERIFY_WITH_TIMEOUT(!box("成绩上传失败"), 10000);

    // No new record: the timer sends them. The closed notice stays closed.
    w.score_uploads->set_retry_ms(300);
    server.queue_answers({{Kind::reply, 503, "busy\n"}});
    w.score_uploads->retry();  // as a reload does: refused again, then the timer takes over
    QTRY_VERIFY_WITH_TIMEOUT(w.score_uploads->queue().empty(), 30000);
    QCOMPARE(server.requests().size(), std::size_t(5));
    QCOMPARE(server.accepted_bodies().size(), std::size_t(2));
    QCOMPARE(arrived_records(server), file_records(s.f.read("score.txt")));
    QVERIFY(!box("成绩上传失败"));
    QMessageBox* recovered = box("成绩已补传");
    QVERIFY(recovered);
    QVERIFY2(recovered->text().contains("2 条已补传到"), qPrintable(recovered->text()));
    recovered->close();
}

// While records wait, the title says how many and why the latest try failed. A new reason (a
// different status after a reload, a time-out) opens the closed notice again, once; the same
// reason again, a new record among them, does not. The good news is no warning.
void ContestWindowTest::waiting_records_in_view() {
    using Kind = evaltest::ScriptedServer::Kind;
    evaltest::ScriptedServer server({Kind::reply, 503, "busy\n"});
    ContestStation s(server.base());
    Mydemo& w = *s.w;
    station::set_notice_box(nullptr);  // the real boxes
    const QString form_title = w.windowTitle();
    const auto box = [&w](const QString& title) -> QMessageBox* {
        for (QMessageBox* b : w.findChildren<QMessageBox*>())
            if (b->windowTitle() == title && b->isVisible()) return b;
        return nullptr;
    };
    // Waits until the server got `n` requests and the last one's end is taken.
    const auto tried = [&](std::size_t n) {
        return QTest::qWaitFor(
            [&] {
                return server.requests().size() == n && !w.score_uploads->queue().in_flight() &&
                       w.process_score->state() == QProcess::NotRunning;
            },
            30000);
    };
    // The title gives the count alone; the line in the window the count and the reason in
    // Chinese, with curl's words (`detail`) in its tool tip.
    const auto line = [&w] { return w.findChild<QLabel*>("score_waiting_line"); };
    const auto title_says = [&](int waiting, const QString& reason, const QString& detail) {
        QLabel* l = line();
        return w.windowTitle() == form_title + QString(" — %1 条成绩记录等待上传").arg(waiting) &&
               l && l->isVisible() &&
               l->text() == QString("%1 条成绩记录等待上传：%2").arg(waiting).arg(reason) &&
               l->toolTip().contains(detail);
    };
    const auto seen = [&] {
        return w.windowTitle() + " | " + (line() ? line()->text() + " | " + line()->toolTip() : "");
    };
    const struct {
        const char* what;
        std::function<void()> make;  // what happens next
        int waiting;
        QString reason, detail;
        bool box_opens;
    } steps[] = {
        {"the first failure", [&] { emit w.endsignal(s.now); }, 1, "服务器回答 HTTP 状态 503",
         "503", true},
        {"a new record, the same reason", [&] { emit w.endsignal(s.now); }, 2,
         "服务器回答 HTTP 状态 503", "503", false},
        {"a reload, a new status",
         [&] {
             server.set_answer({Kind::reply, 501, "not implemented\n"});
             w.file_action_reloadconfig->trigger();
         },
         2, "服务器回答 HTTP 状态 501", "not implemented", true},
        {"the same status again", [&] { w.score_uploads->retry(); }, 2, "服务器回答 HTTP 状态 501",
         "501", false},
        {"a time-out",
         [&] {
             server.set_answer({Kind::silent});
             w.server_time_limit_seconds = 1;
             w.score_uploads->retry();
         },
         2, "等待评测服务器超时", "(28)", true},
        {"a time-out again", [&] { w.score_uploads->retry(); }, 2, "等待评测服务器超时", "(28)",
         false},
    };
    std::size_t requests = 0;
    for (const auto& step : steps) {
        step.make();
        QVERIFY2(tried(++requests), step.what);
        QVERIFY2(title_says(step.waiting, step.reason, step.detail),
                 qPrintable(QString(step.what) + ": " + seen()));
        if (requests == 1) {
            // The line takes room that no control of the form uses.
            QWidget* content = line()->parentWidget();
            for (QWidget* other :
                 content->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
                if (other != line() && other->isVisible())
                    QVERIFY2(!other->geometry().intersects(line()->geometry()),
                             qPrintable(other->objectName()));
            QVERIFY(content->rect().contains(line()->geometry()));
            QVERIFY(w.grab().save(test_support::arena_qenv("ARENA_ARTIFACTS_DIR") +
                                  "/score_waiting_line.png"));
        }
        QMessageBox* failed = box("成绩上传失败");
        QVERIFY2(bool(failed) == step.box_opens, step.what);
        if (!failed) continue;
        QCOMPARE(failed->icon(), QMessageBox::Warning);
        QVERIFY2(failed->text().contains(step.reason) &&
                     failed->text().contains(QString("现有 %1 条").arg(step.waiting)),
                 qPrintable(failed->text()));
        failed->close();
        QTRY_VERIFY_WITH_TIMEOUT(!box("成绩上传失败"), 10000);
    }

    // A record that comes while the head is in flight is counted at once.
    w.server_time_limit_seconds = 30;
    w.score_uploads->retry();
    QTRY_COMPARE_WITH_TIMEOUT(server.requests().size(), requests + 1, 10000);
    emit w.endsignal(s.now);
    QVERIFY(w.score_uploads->queue().in_flight());
    QVERIFY2(title_says(3, "等待评测服务器超时", "(28)"), qPrintable(seen()));
    w.server_time_limit_seconds = 1;  // the try that the kill brings at once ends soon
    w.process_score->kill();
    QVERIFY(tried(requests + 2));

    // They go: the title is the form's again, and the good news carries no warning.
    server.set_answer({});
    w.server_time_limit_seconds = 30;
    w.score_uploads->retry();
    QTRY_VERIFY_WITH_TIMEOUT(w.score_uploads->queue().empty(), 30000);
    QCOMPARE(w.windowTitle(), form_title);
    QVERIFY(!line()->isVisible());
    QMessageBox* recovered = box("成绩已补传");
    QVERIFY(recovered);
    QCOMPARE(recovered->icon(), QMessageBox::Information);
    QVERIFY2(recovered->text().contains("3 条已补传到"), qPrintable(recovered->text()));
    QVERIFY(QTest::qWaitForWindowExposed(recovered));
    QVERIFY(recovered->grab().save(test_support::arena_qenv("ARENA_ARTIFACTS_DIR") +
                                   "/score_recovered_notice.png"));
    recovered->close();
}

void ContestWindowTest::user_names_arrive_as_sent() {
    evaltest::TempDir data;
    evaltest::ServerProcess server(data.path());
    std::string base = server.base();
    base.replace(0, 4, "HTTP");  // schemes compare without regard to case
    ContestStation s(base);
    Mydemo& w = *s.w;
    const QStringList names = {"a&b=c+d e", "x&score=FAKE", "名字", "'\"$(x)"};
    s.f.write("score.txt", "");
    for (const QString& name : names) {
        w.username = name;
        const qsizetype before = s.f.read("score.txt").size();
        emit w.endsignal(s.now);
        QVERIFY2(QTest::qWaitFor([&] { return w.score_uploads->queue().empty(); }, 30000),
                 qPrintable(name));
        const QByteArray record = s.f.read("score.txt").mid(before);
        QCOMPARE(QByteArray::fromStdString(
                     evaltest::read_file(data.path() / "scores" / (name.toStdString() + ".txt"))),
                 record);
    }
    // Nobody else was credited.
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(data.path() / "scores")) {
        (void)entry;
        ++files;
    }
    QCOMPARE(files, int(names.size()));
}

void ContestWindowTest::debugging_goal_changes_nothing() {
    evaltest::ScriptedServer server;
    ContestStation s(server.base());
    Mydemo& w = *s.w;
    emit w.startsignal(1, s.now);
    s.now = 1012.0;
    s.tick();
    w.set_action_model_contest->setChecked(false);
    const QStringList before = s.labels();
    emit w.endsignal(s.now);
    QCOMPARE(s.labels(), before);
    QVERIFY(w.timer_clock.scores().empty());
    QVERIFY(w.timer_clock.run_time_counted());
    QVERIFY(!QFile::exists(s.f.path("score.txt")));
    QVERIFY(w.score_uploads->queue().empty());

    // Back in contest mode a goal is recorded and sent: the server's only request.
    w.set_action_model_contest->setChecked(true);
    emit w.endsignal(s.now);
    QTRY_COMPARE_WITH_TIMEOUT(w.score_uploads->queue().size(), std::size_t(0), 30000);
    QCOMPARE(record_lines(s.f.read("score.txt")).size(), 14);
    QCOMPARE(server.requests().size(), std::size_t(1));
}

void ContestWindowTest::missing_curl_is_reported() {
    ContestStation s;
    Mydemo& w = *s.w;
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", s.f.path("no programs here").toLocal8Bit());
    emit w.endsignal(s.now);
    QTRY_COMPARE_WITH_TIMEOUT(w.score_uploads->queue().in_flight(), false, 10000);
    qputenv("PATH", path);
    QCOMPARE(w.score_uploads->queue().size(), std::size_t(1));  // kept for the next record
    QCOMPARE(s.f.notices.size(), std::size_t(1));
    QVERIFY2(s.f.notices[0].text.contains("无法启动 curl"), qPrintable(s.f.notices[0].text));
}

enum class Ending { by_itself, killed_from_outside, stopped_by_the_station, not_started };

void ContestWindowTest::contestant_end_is_said_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<QByteArray>("program");
    QTest::addColumn<int>("ending");
    QTest::addColumn<QStringList>("notice");  // parts of the notice; empty: none
    const QByteArray missing_robot =
        "import sys\nsys.stderr.write('contest.py: the robot program contestant_mouse is not "
        "built\\n')\nsys.exit(127)\n";
    // Ends well, and says where the station's programs are.
    const QByteArray ends_well =
        "import os\nopen('program_dir', 'w').write(os.environ.get('ARENA_PROGRAM_DIR', ''))\n";
    const QByteArray waits =
        "import os, sys, time\n"
        "open(sys.argv[0] + '.args', 'w').write('x\\n' + str(os.getpid()))\n"
        "time.sleep(120)\n";
    QTest::newRow("contest program fails at once")
        << "contest.py" << missing_robot << int(Ending::by_itself)
        << QStringList{
               "选手程序 contest.py 以状态 127 退出：\ncontest.py: the robot program "
               "contestant_mouse is not built",
               "然后按 重置，再按 启动。"};
    QTest::newRow("debugging program fails at once")
        << "debug.py" << QByteArray("import sys\nsys.exit(2)\n") << int(Ending::by_itself)
        << QStringList{"选手程序 debug.py 以状态 2 退出", "然后选择 竞速模式，再选择 调试模式。"};
    QTest::newRow("contest program ends well")
        << "contest.py" << ends_well << int(Ending::by_itself) << QStringList{};
    QTest::newRow("contest program killed from outside")
        << "contest.py" << waits << int(Ending::killed_from_outside)
        << QStringList{"选手程序 contest.py 被信号 9（SIGKILL）结束"};
    QTest::newRow("debugging program killed from outside")
        << "debug.py" << waits << int(Ending::killed_from_outside)
        << QStringList{"选手程序 debug.py 被信号 9（SIGKILL）结束"};
    QTest::newRow("touch, reset and mode switch stop it")
        << "contest.py" << waits << int(Ending::stopped_by_the_station) << QStringList{};
    QTest::newRow("no python3") << "contest.py" << waits << int(Ending::not_started)
                                << QStringList{"选手程序 python3 contest.py 无法启动"};
}

// The contestant's program through the real buttons: an end that the station did not ask for
// is said in the window with what to do; the station's own stops are not.
void ContestWindowTest::contestant_end_is_said() {
    QFETCH(QString, file);
    QFETCH(QByteArray, program);
    QFETCH(int, ending);
    QFETCH(QStringList, notice);
    ContestStation s;
    Mydemo& w = *s.w;
    s.f.write(file, program);
    const bool debug = file == "debug.py";
    QProcess& process = debug ? *w.process_debug : *w.process_script;
    auto run = [&] {
        if (debug) {
            w.set_action_model_debug->trigger();
        } else {
            QTest::mouseClick(w.timer_btn_start, Qt::LeftButton);
        }
    };
    const QByteArray path = qgetenv("PATH");
    if (Ending(ending) == Ending::not_started)
        qputenv("PATH", s.f.path("no programs here").toLocal8Bit());
    run();
    qputenv("PATH", path);
    if (Ending(ending) == Ending::killed_from_outside) {
        auto pid = [&] {
            return QString(s.f.read(file + ".args")).section('\n', 1, 1).toLongLong();
        };
        QTRY_VERIFY_WITH_TIMEOUT(pid() > 0, 30000);
        QCOMPARE(::kill(pid_t(pid()), SIGKILL), 0);
    } else if (Ending(ending) == Ending::stopped_by_the_station) {
        QVERIFY(s.f.wait_started(file));
        QTest::mouseClick(w.timer_btn_touch, Qt::LeftButton);
        QCOMPARE(process.state(), QProcess::NotRunning);
        run();
        QVERIFY(s.f.wait_started(file));
        QTest::mouseClick(w.timer_btn_reset, Qt::LeftButton);
        run();
        QVERIFY(s.f.wait_started(file));
        w.set_action_model_debug->trigger();  // into debugging mode: contest.py is stopped
        QCOMPARE(process.state(), QProcess::NotRunning);
        QVERIFY(s.f.wait_started("debug.py"));
        w.set_action_model_contest->trigger();  // and back: debug.py is stopped
        QCOMPARE(w.process_debug->state(), QProcess::NotRunning);
    }
    QTRY_COMPARE_WITH_TIMEOUT(process.state(), QProcess::NotRunning, 30000);
    if (notice.isEmpty()) {
        QTest::qWait(300);
        if (!s.f.notices.empty()) QFAIL(qPrintable(s.f.notices.front().text));
        if (program.contains("program_dir"))
            QCOMPARE(QString(s.f.read("program_dir")), QCoreApplication::applicationDirPath());
        return;
    }
    QTRY_COMPARE_WITH_TIMEOUT(s.f.notices.size(), std::size_t(1), 10000);
    QCOMPARE(s.f.notices[0].title, QString("选手程序已结束"));
    for (const QString& part : notice)
        QVERIFY2(s.f.notices[0].text.contains(part), qPrintable(s.f.notices[0].text));
}

void ContestWindowTest::stop_ends_the_contest_programs_group_data() {
    QTest::addColumn<QString>("button");
    QTest::newRow("碰触") << "timer_btn_touch";
    QTest::newRow("重置") << "timer_btn_reset";
    QTest::newRow("清理后台进程") << "arena_btn_reset_bg";
}

// The station's stops of the contest program end its whole group: a program that it started
// there, and one that ignores SIGTERM (SIGKILL after the grace); the station goes on.
void ContestWindowTest::stop_ends_the_contest_programs_group() {
    QFETCH(QString, button);
    ContestStation s;
    Mydemo& w = *s.w;
    s.f.write("contest.py",
              "import os, subprocess, sys, time\n"
              "helper = subprocess.Popen(['sleep', '300'])\n"
              "deaf = subprocess.Popen([sys.executable, '-c', 'import signal, time\\n"
              "signal.signal(signal.SIGTERM, signal.SIG_IGN)\\n"
              "open(\"deaf.ready\", \"w\").close()\\ntime.sleep(300)'])\n"
              "while not os.path.exists('deaf.ready'): time.sleep(0.01)\n"
              "open('helpers', 'w').write('%d %d' % (helper.pid, deaf.pid))\n"
              "open(sys.argv[0] + '.args', 'w').write('x')\n"
              "time.sleep(300)\n");
    QTest::mouseClick(w.timer_btn_start, Qt::LeftButton);
    QVERIFY(s.f.wait_started("contest.py"));
    QList<qint64> helpers;
    for (const QByteArray& pid : s.f.read("helpers").split(' ')) helpers << pid.toLongLong();
    QCOMPARE(helpers.size(), 2);
    for (qint64 pid : helpers) QVERIFY(process_alive(pid));
    auto* pressed = w.findChild<QPushButton*>(button);
    QVERIFY(pressed && pressed->isEnabled());

    QTest::mouseClick(pressed, Qt::LeftButton);
    QCOMPARE(w.process_script->state(), QProcess::NotRunning);
    for (qint64 pid : helpers) QVERIFY2(!process_alive(pid), "a program of its group stayed");
    QVERIFY(w.isVisible());
}

void ContestWindowTest::screenshot() {
    ContestStation s;
    Mydemo& w = *s.w;
    emit w.startsignal(1, s.now);
    s.now = 1061.0;
    emit w.startsignal(1, s.now);
    s.now = 1073.25;
    s.tick();
    QTest::mouseClick(w.timer_btn_touch, Qt::LeftButton);
    emit w.endsignal(s.now);
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    const QImage shot = w.grab().toImage();
    const QString dir = test_support::arena_qenv("ARENA_ARTIFACTS_DIR");
    QVERIFY(shot.save(dir + "/contest_window.png"));
    QCOMPARE(shot.size(), w.size());
    // The score labels in the house blue, the run's touch count shown.
    QVERIFY(colour_share(shot, &w, w.Label_10, QColor(88, 144, 199)) > 0.5);
    QCOMPARE(w.timer_label_touch->text(), QString("1"));
}

QTEST_MAIN(ContestWindowTest)
#include "contest_window_test.moc"
