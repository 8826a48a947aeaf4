// The boxes on a desktop of two screens (Qt's offscreen screens, 800x600 and 1920x1080 to its
// right: the virtual display gives one screen to each of its desktops): with the station's
// window over the whole of its own screen, a box opens on the other, clear of the window; with
// room on its own screen, there.
#include <QApplication>
#include <QMessageBox>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

#include <vector>

#include "menus/user_dialogs.h"
#include "screens/window_place.h"
#include "station_fixture.h"
#include "window/mydemo.h"

namespace {

QString text(const QRect& r) { return QString::fromLatin1(screens::rect_text(r)); }

}  // namespace

class NoticeDesktopTest : public QObject {
    Q_OBJECT

private slots:
    void a_box_goes_where_there_is_room();
};

void NoticeDesktopTest::a_box_goes_where_there_is_room() {
    const QList<QScreen*> screens = QGuiApplication::screens();
    QCOMPARE(screens.size(), 2);
    QScreen* small = screens[0]->name() == "small" ? screens[0] : screens[1];
    QScreen* large = small == screens[0] ? screens[1] : screens[0];
    QCOMPARE(small->availableGeometry(), QRect(0, 0, 800, 600));
    QVERIFY(small->virtualSiblings().contains(large));

    StationFixture f;
    Mydemo& w = f.start();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    w.ui_enable_init(0);
    station::set_notice_box(nullptr);
    struct Case {
        const char* what;
        QPoint window;
        QScreen* box_screen;
    };
    const Case cases[] = {
        {"the window over its whole screen: on the other", QPoint(80, 0), large},
        {"room beside the window on its own screen: there", QPoint(1270, 0), large},
    };
    for (const Case& c : cases) {
        w.move(c.window);
        QTRY_COMPARE(w.pos(), c.window);
        QMessageBox* box = station::show_notice(
            &w, "程序已结束", "仿真器意外结束（退出码 9）。\n请点击 清理后台进程 后重新启动仿真。");
        QVERIFY(QTest::qWaitForWindowExposed(box));
        QTest::qWait(100);
        const QRect frame = box->frameGeometry();
        const QString where = QString(c.what) + ": the box at " + text(frame) + ", the window at " +
                              text(w.frameGeometry());
        QVERIFY2(c.box_screen->availableGeometry().contains(frame), qPrintable(where));
        QVERIFY2(!frame.intersects(w.frameGeometry()), qPrintable(where));
        station::close_notice(&w, "程序已结束");
        QTRY_VERIFY(!box->isVisible());
    }
}

int main(int argc, char** argv) {
    QTemporaryDir dir;
    const QString config = dir.filePath("screens.json");
    QFile file(config);
    if (!file.open(QIODevice::WriteOnly) || file.write(R"({"screens": [
            {"name": "small", "x": 0, "y": 0, "width": 800, "height": 600, "primary": true},
            {"name": "large", "x": 800, "y": 0, "width": 1920, "height": 1080}]})") < 0)
        qFatal("cannot write %s", qPrintable(config));
    file.close();
    qputenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + config).toLocal8Bit());
    QApplication app(argc, argv);
    NoticeDesktopTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "notice_desktop_test.moc"
