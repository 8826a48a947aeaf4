// The station's windows on a screen of their own (the test starts itself again under xvfb-run
// with the screen of --screen WxH): the main window, its dialogs and the two camera viewers as
// a contest starts them. Every window lies on the screen; the controls of a contest are on it at
// once, and no window of the station covers them; every control of the main window can be
// reached; a box open as the viewers come is not hidden under them. At 1920x1080 every window
// keeps the forms' place and size.
#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QMessageBox>
#include <QProcess>
#include <QScreen>
#include <QScrollArea>
#include <QTabWidget>
#include <QTest>

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "../../support/own_display.h"
#include "../../support/test_env.h"
#include "menus/user_dialogs.h"
#include "myverifier.h"
#include "picture/picture.h"
#include "sim_link_setup.h"
#include "station_fixture.h"
#include "window/mydemo.h"

namespace {

QString screen_size = "1920x1080";

QRect global_rect(QWidget* w) { return QRect(w->mapToGlobal(QPoint(0, 0)), w->size()); }

QString text(const QRect& r) {
    return QString("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

// The frame of another program's window of that title, while it is mapped.
std::optional<QRect> shown_window(const QString& title) {
    QProcess info;
    info.start("xwininfo", {"-name", title});
    if (!info.waitForFinished(10000) || info.exitCode() != 0) return std::nullopt;
    std::map<QString, int> values;
    bool viewable = false;
    for (const QString& line : QString::fromLocal8Bit(info.readAllStandardOutput()).split('\n')) {
        const QString l = line.trimmed();
        if (l.startsWith("Map State:")) viewable = l.contains("IsViewable");
        const int colon = l.indexOf(':');
        if (colon > 0) values[l.left(colon)] = l.mid(colon + 1).trimmed().toInt();
    }
    if (!viewable) return std::nullopt;
    return QRect(values["Absolute upper-left X"], values["Absolute upper-left Y"], values["Width"],
                 values["Height"]);
}

// Whether the window `id` lies above the other program's window of that title (the virtual
// display has no window manager: the root's children are the windows, listed top first).
bool stacked_above(WId id, const QString& title) {
    QProcess tree, named;
    tree.start("xwininfo", {"-root", "-children"});
    named.start("xwininfo", {"-name", title});
    if (!tree.waitForFinished(10000) || !named.waitForFinished(10000)) return false;
    const QString other = QString::fromLocal8Bit(named.readAllStandardOutput())
                              .section("Window id: ", 1)
                              .section(' ', 0, 0);
    int at = -1, other_at = -1, line_number = 0;
    for (const QString& line : QString::fromLocal8Bit(tree.readAllStandardOutput()).split('\n')) {
        const QString window = line.trimmed().section(' ', 0, 0);
        bool number = false;
        if (window.toULongLong(&number, 16) == id && number) at = line_number;
        if (window == other) other_at = line_number;
        ++line_number;
    }
    return at >= 0 && other_at > at;
}

// Brings `w` into view in the main window's scroll area, if it has one.
void reveal(Mydemo& window, QWidget* w) {
    if (auto* scroll = qobject_cast<QScrollArea*>(window.centralWidget())) {
        scroll->ensureWidgetVisible(w, 0, 0);
        QApplication::processEvents();
    }
}

bool wholly_shown(QWidget* w) { return w->visibleRegion().boundingRect() == w->rect(); }

}  // namespace

class SmallScreensTest : public QObject {
    Q_OBJECT

private slots:
    void a_contest_on_this_screen();

private:
    void check_dialogs(Mydemo& w);
    void check_every_control_in_reach(Mydemo& w);
    void check_maze_picture(StationFixture& f, Mydemo& w);
    QString shot(const QString& what) const {
        const QString path = test_support::arena_qenv("ARENA_ARTIFACTS_DIR") +
                             QString("/small_screens_%1_%2.png").arg(screen_size, what);
        QGuiApplication::primaryScreen()->grabWindow(0).save(path);
        return path;
    }
};

void SmallScreensTest::check_dialogs(Mydemo& w) {
    const QRect screen = w.screen()->availableGeometry();
    const bool full_hd = screen_size == "1920x1080";
    for (QWidget* d : {static_cast<QWidget*>(w.widget_modelpath.get()),
                       static_cast<QWidget*>(w.widget_timer_rules.get()),
                       static_cast<QWidget*>(w.widget_scores.get()),
                       static_cast<QWidget*>(w.widget_common.get()),
                       static_cast<QWidget*>(w.widget_mazemake.get()),
                       static_cast<QWidget*>(w.widget_verify.get()),
                       static_cast<QWidget*>(w.widget_upload.get())}) {
        d->show();
        QVERIFY(QTest::qWaitForWindowExposed(d));
        const QRect frame = d->frameGeometry();
        const QString what = d->windowTitle() + " at " + text(frame);
        QVERIFY2(screen.contains(frame), qPrintable(what));
        if (full_hd) QCOMPARE(frame.topLeft(), QPoint(800, 300));
        // Beside the main window: the screens of the test leave room for that.
        QVERIFY2(!frame.intersects(w.frameGeometry()), qPrintable(what));
        d->close();
    }
}

// The scoring dialog's maze picture (970 px square, at (10, 10)): on the screen, beside the main
// window, scaled down where it must be.
void SmallScreensTest::check_maze_picture(StationFixture& f, Mydemo& w) {
    const QRect screen = w.screen()->availableGeometry();
    w.set_action_score->trigger();
    f.chosen_files.enqueue(f.path("mazes/maze5.ZLN"));
    w.widget_scores->btn_select->click();
    w.widget_scores->btn_show->click();
    QWidget* maze = nullptr;
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top->isVisible() && top->windowTitle() == "scorers") maze = top;
    QVERIFY(maze);
    QVERIFY(QTest::qWaitForWindowExposed(maze));
    const QRect frame = maze->frameGeometry();
    QVERIFY2(screen.contains(frame) && !frame.intersects(w.frameGeometry()),
             qPrintable(text(frame)));
    QCOMPARE(frame.width(), frame.height());
    if (screen_size == "1920x1080") QCOMPARE(frame, QRect(10, 10, 970, 970));
    picture::destroyWindow("scorers");
    w.widget_scores->close();
}

void SmallScreensTest::check_every_control_in_reach(Mydemo& w) {
    const QRect screen = w.screen()->availableGeometry();
    for (int page = 0; page < w.tabWidget->count(); ++page) {
        w.tabWidget->setCurrentIndex(page);
        for (QWidget* c : w.centralwidget->findChildren<QWidget*>()) {
            const bool control = qobject_cast<QAbstractButton*>(c) ||
                                 qobject_cast<QAbstractSpinBox*>(c) || qobject_cast<QComboBox*>(c);
            if (!control || !c->isVisibleTo(&w)) continue;
            reveal(w, c);
            QVERIFY2(wholly_shown(c) && screen.contains(global_rect(c)),
                     qPrintable(c->objectName() + " cannot be reached: " + text(global_rect(c))));
        }
    }
    w.tabWidget->setCurrentIndex(0);
    reveal(w, w.arena_btn);
}

void SmallScreensTest::a_contest_on_this_screen() {
    StationFixture f;
    SimLinkSetup sim(f, 97);
    Mydemo& w = f.start();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    const QRect screen = w.screen()->availableGeometry();
    QCOMPARE(QString("%1x%2").arg(screen.width()).arg(screen.height()), screen_size);
    const bool full_hd = screen_size == "1920x1080";
    QVERIFY2(screen.contains(w.frameGeometry()), qPrintable(text(w.frameGeometry())));
    if (full_hd) {
        QCOMPARE(w.pos(), QPoint(1270, 0));
        QCOMPARE(w.size(), QSize(640, 1000));
        QCOMPARE(w.centralWidget(), static_cast<QWidget*>(w.centralwidget));
    }
    check_dialogs(w);
    if (QTest::currentTestFailed()) return;
    check_maze_picture(f, w);
    if (QTest::currentTestFailed()) return;
    check_every_control_in_reach(w);
    if (QTest::currentTestFailed()) return;

    // A box open at the start (a score upload that failed).
    station::set_notice_box(nullptr);
    QMessageBox* box = station::show_notice(
        &w, "成绩上传失败", "服务器暂时不可用。\n现有 1 条成绩记录等待上传，稍后自动重试。");
    QVERIFY(QTest::qWaitForWindowExposed(box));

    // A headless start: the overhead viewer follows; the robot's viewer from the view menu.
    QVERIFY(w.arena_rbtn->isChecked());
    w.arena_btn->click();
    QTRY_VERIFY_WITH_TIMEOUT(w.process_gazebo_camera_world->state() == QProcess::Running, 30000);
    w.view_action_first->trigger();
    std::optional<QRect> overhead, robot;
    // The overhead viewer takes its picture's size (or less) once the first picture arrives.
    QVERIFY(QTest::qWaitFor(
        [&] {
            overhead = shown_window("camera_world");
            robot = shown_window("camera_urdf");
            return overhead && robot && overhead->size() != QSize(320, 240);
        },
        60000));
    QTest::qWait(500);
    overhead = shown_window("camera_world");
    robot = shown_window("camera_urdf");
    QVERIFY(overhead && robot);
    const QString pictures = "overhead " + text(*overhead) + ", robot " + text(*robot);
    qInfo("%s: main window %s, %s, picture %s", qPrintable(screen_size),
          qPrintable(text(w.frameGeometry())), qPrintable(pictures), qPrintable(shot("contest")));
    for (const QRect& viewer : {*overhead, *robot}) {
        QVERIFY2(screen.contains(viewer), qPrintable(pictures));
        QVERIFY2(!viewer.intersects(w.frameGeometry()), qPrintable(pictures));
    }
    if (full_hd) {
        QCOMPARE(*overhead, QRect(0, 0, 1000, 1000));
        QCOMPARE(*robot, QRect(850, 0, 320, 240));
    } else {
        // Scaled down, square as its picture.
        QCOMPARE(overhead->width(), overhead->height());
    }

    // The box, placed again as the viewers came: clear of them, or above them, and clear of what
    // a contest needs.
    const QRect box_frame = box->frameGeometry();
    for (const auto& [title, viewer] :
         {std::pair("camera_world", *overhead), std::pair("camera_urdf", *robot)})
        QVERIFY2(!box_frame.intersects(viewer) || stacked_above(box->winId(), title),
                 qPrintable("the box at " + text(box_frame) + " under " + title + "; " + pictures));
    for (QWidget* c : contest_controls(w))
        QVERIFY2(!box_frame.intersects(global_rect(c)),
                 qPrintable("the box at " + text(box_frame) + " covers " + c->objectName()));
    qInfo("the box at %s: %s", qPrintable(text(box_frame)), qPrintable(shot("box")));
    box->close();

    // What a contest needs, all on the screen at once, none covered by a window of the station.
    std::vector<QWidget*> contest = {w.arena_btn, w.arena_btn_reset_bg};
    for (QWidget* c : contest_controls(w)) contest.push_back(c);
    auto check_clear = [&](QWidget* c) {
        const QRect r = global_rect(c);
        const QString what = c->objectName() + " at " + text(r) + "; " + pictures;
        QVERIFY2(wholly_shown(c) && screen.contains(r), qPrintable(what));
        QVERIFY2(!r.intersects(*overhead) && !r.intersects(*robot), qPrintable(what));
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top != &w && top->isVisible())
                QVERIFY2(!r.intersects(top->frameGeometry()), qPrintable(what));
    };
    for (QWidget* c : contest) check_clear(c);
    // 保存数据 too, with the scroll area's bar where the screen is too low for the form.
    reveal(w, w.control_btn_save);
    check_clear(w.control_btn_save);
    qInfo("scrolled to the save button: %s", qPrintable(shot("save")));
    reveal(w, w.arena_btn);

    w.arena_btn_reset_bg->click();
    QTRY_VERIFY_WITH_TIMEOUT(!w.thread_clear->isRunning(), 30000);
    for (QProcess* p : {w.process_gazebo_world.get(), w.process_gazebo_camera_world.get(),
                        w.process_gazebo_camera_urdf.get()})
        QTRY_COMPARE_WITH_TIMEOUT(p->state(), QProcess::NotRunning, 30000);
}

int main(int argc, char** argv) {
    return test_support::run_on_own_screen<SmallScreensTest, QApplication>(argc, argv, screen_size);
}

#include "small_screens_test.moc"
