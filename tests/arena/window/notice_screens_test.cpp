// The boxes that the station opens by itself, with two screens (the test starts itself again
// under xvfb-run with a 1920x1080 primary screen and an 800x1050 second one) and the station's
// window on the second: every box goes on the window's screen, clear of the contest buttons
// and the clock's labels, and no box covers another; a box that the user moved stays where he
// put it, unless it covers the buttons, the labels, 启动仿真, 清理后台进程 or 保存数据 there: then
// it moves clear at once.
#include <QApplication>
#include <QMessageBox>
#include <QScreen>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <vector>

#include "../../support/own_display.h"
#include "../../support/test_env.h"
#include "menus/user_dialogs.h"
#include "station_fixture.h"
#include "window/mydemo.h"

namespace {

QRect global_rect(QWidget* w) { return QRect(w->mapToGlobal(QPoint(0, 0)), w->size()); }

QString text(const QRect& r) {
    return QString("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

}  // namespace

class NoticeScreensTest : public QObject {
    Q_OBJECT

private slots:
    void boxes_on_the_windows_screen();

private:
    // The contest buttons and the clock's labels of the window, on its screen.
    std::vector<QRect> contest_parts(Mydemo& w) const {
        std::vector<QRect> parts;
        for (QWidget* part : contest_controls(w)) parts.push_back(global_rect(part));
        return parts;
    }
    // Fails when `box` is not on the window's screen or covers a contest part.
    void check_clear(Mydemo& w, QMessageBox* box, const QString& what) {
        QVERIFY(QTest::qWaitForWindowExposed(box));
        QTest::qWait(50);
        const QRect frame = box->frameGeometry();
        const QString where = what + ": the box at " + text(frame);
        QVERIFY2(box->screen() == w.screen(), qPrintable(where + " is not on the window's screen"));
        QVERIFY2(w.screen()->availableGeometry().contains(frame),
                 qPrintable(where + " leaves the window's screen"));
        for (const QRect& part : contest_parts(w))
            QVERIFY2(!frame.intersects(part), qPrintable(where + " covers " + text(part)));
    }
    void shot(Mydemo& w, const QString& what) {
        const QString path = test_support::arena_qenv("ARENA_ARTIFACTS_DIR") +
                             QString("/notice_second_screen_%1.png").arg(what);
        w.screen()->grabWindow(0).save(path);
        qInfo("%s", qPrintable(path));
    }
};

void NoticeScreensTest::boxes_on_the_windows_screen() {
    const QList<QScreen*> screens = QGuiApplication::screens();
    QCOMPARE(screens.size(), 2);
    QScreen* second = screens[1];
    QVERIFY(second != QGuiApplication::primaryScreen());
    QCOMPARE(second->availableGeometry().size(), QSize(800, 1050));

    StationFixture f;
    Mydemo& w = f.start();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    w.hide();
    w.setScreen(second);
    w.move(160, 0);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QCOMPARE(w.screen(), second);
    w.ui_enable_init(0);  // running: the contest buttons on
    station::set_notice_box(nullptr);
    station::set_information_box(nullptr);

    // Two boxes: on the window's screen, beside the grid and not over each other.
    QMessageBox* first = station::show_notice(
        &w, "成绩上传失败", "服务器暂时不可用。\n现有 1 条成绩记录等待上传，稍后自动重试。");
    check_clear(w, first, "the first box");
    QMessageBox* other = station::show_notice(
        &w, "程序已结束", "仿真器意外结束（退出码 9）。\n请点击 清理后台进程 后重新启动仿真。");
    check_clear(w, other, "the second box");
    QVERIFY2(!other->frameGeometry().intersects(first->frameGeometry()),
             qPrintable(text(other->frameGeometry()) + " covers " + text(first->frameGeometry())));
    shot(w, "two_boxes");

    // The user moves the first box over the plots, clear of the grid: it stays there while its
    // text grows, twice.
    QRect grid;
    for (const QRect& part : contest_parts(w)) grid |= part;
    const QPoint over_plots = global_rect(w.plotview).topLeft();
    first->move(over_plots);
    QTRY_COMPARE(first->frameGeometry().topLeft(), over_plots);
    QVERIFY2(!first->frameGeometry().intersects(grid), "the test's place covers the grid");
    QString reason = "服务器暂时不可用";
    for (int records = 2; records <= 3; ++records) {
        reason += "\n请检查网络连接与评测服务器地址";
        const QSize before = first->frameGeometry().size();
        station::show_notice(
            &w, "成绩上传失败",
            QString("%1。\n现有 %2 条成绩记录等待上传，稍后自动重试。").arg(reason).arg(records));
        QTRY_VERIFY(first->frameGeometry().size() != before);
        QTest::qWait(100);
        QCOMPARE(first->frameGeometry().topLeft(), over_plots);
    }

    // Moved over the clock: it moves clear at once, by no more than the shortest way along one
    // side clear of the grid, 启动仿真, 清理后台进程 and 保存数据, from where the screen's edges
    // put it.
    const QPoint over_clock = grid.topLeft() + QPoint(-50, 40);
    first->move(over_clock);
    QTRY_VERIFY(first->frameGeometry().topLeft() != over_clock);
    check_clear(w, first, "the box moved over the clock");
    const QRect screen = w.screen()->availableGeometry();
    const QSize size = first->frameGeometry().size();
    const QPoint start(std::min(over_clock.x(), screen.right() + 1 - size.width()),
                       std::min(over_clock.y(), screen.bottom() + 1 - size.height()));
    std::vector<QRect> parts = {grid};
    for (QWidget* button : {w.arena_btn, w.arena_btn_reset_bg, w.control_btn_save})
        parts.push_back(global_rect(button));
    double shortest = 1e9;
    for (const QRect& part : parts) {
        for (const QPoint& shift : {QPoint(part.left() - size.width() - start.x(), 0),
                                    QPoint(part.right() + 1 - start.x(), 0),
                                    QPoint(0, part.top() - size.height() - start.y()),
                                    QPoint(0, part.bottom() + 1 - start.y())}) {
            const QRect r(start + shift, size);
            if (screen.contains(r) && std::none_of(parts.begin(), parts.end(),
                                                   [&](const QRect& p) { return r.intersects(p); }))
                shortest = std::min(shortest, std::hypot(shift.x(), shift.y()));
        }
    }
    const QPoint moved = first->frameGeometry().topLeft() - over_clock;
    const QPoint clamped = start - over_clock;
    QVERIFY2(
        std::hypot(moved.x(), moved.y()) <= std::hypot(clamped.x(), clamped.y()) + shortest + 1,
        qPrintable(QString("moved by %1,%2").arg(moved.x()).arg(moved.y())));
    shot(w, "moved_box");
    first->close();
    other->close();
}

int main(int argc, char** argv) {
    test_support::run_on_own_display(argc, argv, "-screen 0 1920x1080x24 -screen 1 800x1050x24");
    QApplication app(argc, argv);
    NoticeScreensTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "notice_screens_test.moc"
