// The station's windows and the boxes that it opens by itself during a run, on a screen of
// their own (the test starts itself again under xvfb-run with the screen that --screen WxH
// gives, 1920x1080 by default; --window X,Y moves the window from where the station puts it):
// a failed score upload, the records sent later, the ends of the simulator and a viewer, the
// time limit. None covers a contest button, a clock label, 启动仿真, 清理后台进程 or 保存数据, and
// each lies on the screen; one that the user moved onto the clock moves clear, and so does one
// that the window moves under. At 1920x1080 the windows keep the forms' place and size.
#include <QApplication>
#include <QMainWindow>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include <string>
#include <vector>

#include "../../support/own_display.h"
#include "../../support/test_env.h"
#include "menus/user_dialogs.h"
#include "scripted_server.h"
#include "station_fixture.h"
#include "window/mydemo.h"

namespace {

QPoint window_at(-1, -1);  // from --window; (-1, -1): where the station puts it

QRect screen_rect(QWidget* w) { return QRect(w->mapToGlobal(QPoint(0, 0)), w->size()); }

// The station, where --window puts it, running (the contest buttons on), with real boxes.
Mydemo& start_running(StationFixture& f) {
    Mydemo& w = f.start();
    if (window_at != QPoint(-1, -1)) w.move(window_at);
    w.ui_enable_init(0);
    station::set_notice_box(nullptr);
    return w;
}

// The shown box of that title among the window's children.
QMessageBox* shown_box(QWidget* window, const QString& title) {
    for (QMessageBox* box : window->findChildren<QMessageBox*>())
        if (box->isVisible() && box->windowTitle() == title) return box;
    return nullptr;
}

}  // namespace

class NoticePlaceWindowTest : public QObject {
    Q_OBJECT

private slots:
    void forms_keep_their_place();
    void boxes_leave_the_contest_free();
    void moved_boxes_go_clear();
    void each_kind_has_its_icon();
    void clear_of_a_window_that_no_list_names();

private:
    // Fails when `box` covers a contest button, a clock label, the simulator's start, the
    // clean-up or the panel's save of `w`, or leaves the screen.
    void check_clear(Mydemo& w, QWidget* box, const QString& shot);
};

void NoticePlaceWindowTest::check_clear(Mydemo& w, QWidget* box, const QString& shot) {
    QVERIFY(QTest::qWaitForWindowExposed(box));
    QTest::qWait(50);
    const QRect frame = box->frameGeometry();
    const QRect screen = w.screen()->availableGeometry();
    QVERIFY2(screen.contains(frame), qPrintable(shot));
    std::vector<QWidget*> keep_clear = contest_controls(w);
    keep_clear.insert(keep_clear.end(), {w.arena_btn, w.arena_btn_reset_bg, w.control_btn_save});
    for (QWidget* part : keep_clear)
        QVERIFY2(!frame.intersects(screen_rect(part)),
                 qPrintable(QString("%1: the box at %2,%3 %4x%5 covers %6")
                                .arg(shot)
                                .arg(frame.x())
                                .arg(frame.y())
                                .arg(frame.width())
                                .arg(frame.height())
                                .arg(part->objectName())));
    w.screen()->grabWindow(0).save(
        test_support::arena_qenv("ARENA_ARTIFACTS_DIR") +
        QString("/notice_%1_%2x%3.png").arg(shot).arg(screen.width()).arg(screen.height()));
}

void NoticePlaceWindowTest::boxes_leave_the_contest_free() {
    using Kind = evaltest::ScriptedServer::Kind;
    evaltest::ScriptedServer server({Kind::reply, 503, "busy for the test\n"});
    StationFixture f;
    QByteArray config = f.original_config;
    config.replace("base_server = http://127.0.0.1:8000",
                   "base_server = " + QByteArray::fromStdString(server.base()));
    f.write("config.ini", config);
    Mydemo& w = f.start();
    if (window_at != QPoint(-1, -1)) w.move(window_at);
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    w.ui_enable_init(0);  // running: the contest buttons on
    double now = 1000.0;
    w.timer_clock = contest::ContestClock([&now] { return now; });
    station::set_notice_box(nullptr);
    station::set_information_box(nullptr);

    // A record that the server refuses for now: the upload's failure box.
    emit w.endsignal(now);
    QMessageBox* box = nullptr;
    QVERIFY(QTest::qWaitFor([&] { return (box = shown_box(&w, "成绩上传失败")); }, 30000));
    check_clear(w, box, "upload_failed");
    // A second record while it is open: its count grows in the same box, which stays clear.
    QVERIFY(
        QTest::qWaitFor([&] { return w.process_score->state() == QProcess::NotRunning; }, 30000));
    now += 1;
    emit w.endsignal(now);
    QVERIFY(QTest::qWaitFor(
        [&] { return box && box->text().contains("现有 2 条成绩记录等待上传"); }, 30000));
    check_clear(w, box, "upload_failed_again");

    // The server takes them: the box that says they went.
    server.set_answer({});
    QVERIFY(
        QTest::qWaitFor([&] { return w.process_score->state() == QProcess::NotRunning; }, 30000));
    now += 1;
    emit w.endsignal(now);
    QVERIFY(QTest::qWaitFor([&] { return (box = shown_box(&w, "成绩已补传")); }, 30000));
    check_clear(w, box, "uploads_recovered");

    // The simulator ends, then the overhead viewer: one box that grows with each.
    w.process_gazebo_world->start("sh", {"-c", "kill -9 $$"});
    QVERIFY(w.process_gazebo_world->waitForFinished(30000));
    w.process_gazebo_camera_world->start("sh", {"-c", "exit 1"});
    QVERIFY(w.process_gazebo_camera_world->waitForFinished(30000));
    QList<QMessageBox*> ends;
    QVERIFY(QTest::qWaitFor(
        [&] {
            ends.clear();
            for (QMessageBox* b : w.findChildren<QMessageBox*>("notice: program ends"))
                if (b->isVisible() && b->text().contains("俯视相机")) ends << b;
            return !ends.isEmpty();
        },
        30000));
    QCOMPARE(ends.size(), 1);
    check_clear(w, ends[0], "program_ends");
    // Beside the box of the uploads, still open, not over it.
    for (QMessageBox* other : w.findChildren<QMessageBox*>())
        if (other != ends[0] && other->isVisible())
            QVERIFY2(!other->frameGeometry().intersects(ends[0]->frameGeometry()),
                     qPrintable(other->objectName()));

    // The time limit's box, which waits for the user.
    w.ui_enable_init(0);
    QTest::mouseClick(w.timer_btn_reset, Qt::LeftButton);
    QTest::mouseClick(w.timer_btn_start, Qt::LeftButton);
    emit w.startsignal(1, now);
    bool checked = false;
    QTimer::singleShot(0, [&] {
        QVERIFY(QTest::qWaitFor([] { return QApplication::activeModalWidget() != nullptr; }));
        auto* limit = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        QVERIFY(limit);
        check_clear(w, limit, "time_limit");
        checked = true;
        limit->accept();
    });
    now += w.timer_totaltime_limit + 1;
    w.timer_update();
    QVERIFY(checked);
}

// Where the screen leaves room, the main window at (1270, 0) at its form's size, and each dialog
// of a form at (800, 300) at its form's.
void NoticePlaceWindowTest::forms_keep_their_place() {
    if (window_at != QPoint(-1, -1) ||
        QGuiApplication::primaryScreen()->availableGeometry().size() != QSize(1920, 1080))
        QSKIP("the forms' place is kept on a 1920x1080 screen");
    QMainWindow form;
    Ui_ConsoleWindow ui;
    ui.setupUi(&form);
    StationFixture f;
    Mydemo& w = f.start();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QCOMPARE(w.frameGeometry(), QRect(QPoint(1270, 0), form.size()));
    QCOMPARE(w.centralWidget(), static_cast<QWidget*>(w.centralwidget));
    for (QWidget* d : {static_cast<QWidget*>(w.widget_modelpath.get()),
                       static_cast<QWidget*>(w.widget_timer_rules.get()),
                       static_cast<QWidget*>(w.widget_scores.get()),
                       static_cast<QWidget*>(w.widget_common.get()),
                       static_cast<QWidget*>(w.widget_mazemake.get()),
                       static_cast<QWidget*>(w.widget_upload.get())}) {
        const QSize size = d->size();  // its form's, before its first show
        d->show();
        QVERIFY(QTest::qWaitForWindowExposed(d));
        QVERIFY2(d->frameGeometry() == QRect(QPoint(800, 300), size),
                 qPrintable(QString("%1 at %2,%3 %4x%5, its form %6x%7")
                                .arg(d->windowTitle())
                                .arg(d->frameGeometry().x())
                                .arg(d->frameGeometry().y())
                                .arg(d->frameGeometry().width())
                                .arg(d->frameGeometry().height())
                                .arg(size.width())
                                .arg(size.height())));
        d->close();
    }
}

// The user moves a box onto 总时间…本次成绩 and 保存 counts a second record in it: it goes clear.
// Then the window moves under it: it goes clear again.
void NoticePlaceWindowTest::moved_boxes_go_clear() {
    StationFixture f;
    Mydemo& w = start_running(f);
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    const QString title = "成绩上传失败";
    const QString text = "服务器暂时不可用。\n现有 %1 条成绩记录等待上传，稍后自动重试。";
    QMessageBox* box = station::show_notice(&w, title, text.arg(1));
    QVERIFY(QTest::qWaitForWindowExposed(box));
    QTest::qWait(300);  // settled: what follows is the move's and the text's
    const QRect clock = screen_rect(w.Label_5) | screen_rect(w.timer_label_currentscore);
    box->move(clock.topLeft() - QPoint(box->frameGeometry().width() / 2, 0));
    station::update_notice(&w, title, text.arg(2));
    QTRY_VERIFY(!box->frameGeometry().intersects(clock));
    QVERIFY(box->text().contains("现有 2 条"));
    check_clear(w, box, "moved_onto_the_clock");

    auto grid = [&w] {
        QRect all;
        for (QWidget* part : contest_controls(w)) all |= screen_rect(part);
        return all;
    };
    const QRect before = box->frameGeometry();
    w.move(w.pos() + before.center() - grid().center());
    QTRY_VERIFY(grid().center() == before.center() && !box->frameGeometry().intersects(grid()));
    check_clear(w, box, "window_moved_under");
    box->close();
}

// A window of the station that nothing names comes over a box: the box moves clear of it.
void NoticePlaceWindowTest::clear_of_a_window_that_no_list_names() {
    StationFixture f;
    Mydemo& w = start_running(f);
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QMessageBox* box = station::show_notice(
        &w, "程序已结束", "仿真器意外结束（退出码 9）。\n请点击 清理后台进程 后重新启动仿真。");
    QVERIFY(QTest::qWaitForWindowExposed(box));
    QWidget newcomer;
    newcomer.setWindowTitle("a new dialog");
    newcomer.resize(box->frameGeometry().size() + QSize(100, 100));
    newcomer.move(box->frameGeometry().topLeft() - QPoint(50, 50));
    newcomer.show();
    QVERIFY(QTest::qWaitForWindowExposed(&newcomer));
    QTRY_VERIFY(!box->frameGeometry().intersects(newcomer.frameGeometry()));
    check_clear(w, box, "clear_of_a_new_window");
    box->close();
}

// Each kind of notice shows its own icon, and the test hook is told the kind (an update keeps
// it).
void NoticePlaceWindowTest::each_kind_has_its_icon() {
    using station::NoticeIcon;
    const struct {
        NoticeIcon kind;
        QMessageBox::Icon icon;
    } kinds[] = {{NoticeIcon::warning, QMessageBox::Warning},
                 {NoticeIcon::information, QMessageBox::Information}};
    QWidget parent;
    for (const auto& k : kinds) {
        station::set_notice_box(nullptr);
        QMessageBox* box = station::show_notice(&parent, "成绩已补传", "1 条", {}, k.kind);
        QVERIFY(box);
        QCOMPARE(box->icon(), k.icon);
        box->close();
        std::vector<NoticeIcon> told;
        station::set_notice_box([&told](QWidget*, const QString&, const QString&, NoticeIcon kind) {
            told.push_back(kind);
        });
        station::show_notice(&parent, "成绩已补传", "1 条", {}, k.kind);
        station::update_notice(&parent, "成绩已补传", "2 条");
        QCOMPARE(told, std::vector<NoticeIcon>(2, k.kind));
    }
    station::set_notice_box(nullptr);
}

int main(int argc, char** argv) {
    std::vector<char*> args(argv, argv + argc);
    const std::string screen = test_support::take_option(args, "--screen", "1920x1080");
    const std::string window = test_support::take_option(args, "--window", "");
    if (!window.empty()) {
        const QStringList xy = QString::fromStdString(window).split(',');
        window_at = QPoint(xy.value(0).toInt(), xy.value(1).toInt());
    }
    test_support::run_on_own_display(argc, argv, "-screen 0 " + screen + "x24");
    int count = static_cast<int>(args.size());
    args.push_back(nullptr);
    QApplication app(count, args.data());
    NoticePlaceWindowTest test;
    return QTest::qExec(&test, count, args.data());
}

#include "notice_place_window_test.moc"
