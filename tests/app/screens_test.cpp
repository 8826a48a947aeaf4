// The launcher's windows on a screen of their own (the test starts itself again under xvfb-run
// with the screen of --screen WxH): the login window and the installer window lie on the
// screen with every control in reach; at 1920x1080 they keep the forms' places.
#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QScreen>
#include <QTest>

#include <string>
#include <vector>

#include "../support/own_display.h"
#include "../support/test_env.h"
#include "install.h"
#include "login.h"
#include "sandbox.h"

namespace {

QString screen_size = "1920x1080";

QRect global_rect(QWidget* w) { return QRect(w->mapToGlobal(QPoint(0, 0)), w->size()); }

QString text(const QRect& r) {
    return QString("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

// Fails when `window` leaves the screen or one of its buttons or fields cannot be reached.
void check_on_screen(QWidget* window) {
    const QRect screen = window->screen()->availableGeometry();
    QVERIFY2(screen.contains(window->frameGeometry()), qPrintable(text(window->frameGeometry())));
    for (QWidget* c : window->findChildren<QWidget*>()) {
        if (!(qobject_cast<QAbstractButton*>(c) || qobject_cast<QLineEdit*>(c)) ||
            !c->isVisibleTo(window))
            continue;
        QVERIFY2(screen.contains(global_rect(c)) && c->visibleRegion().boundingRect() == c->rect(),
                 qPrintable(c->objectName() + " at " + text(global_rect(c))));
    }
}

}  // namespace

class LauncherScreensTest : public QObject {
    Q_OBJECT

private slots:
    void both_windows_on_the_screen() {
        Sandbox sandbox("pw");
        sandbox.write("config.ini",
                      "[maze]\nprimary = world/primary.world\n\n[system]\nflag = 0\n");
        Install install;
        const bool full_hd = screen_size == "1920x1080";
        Login* login = install.login.get();
        QVERIFY(QTest::qWaitForWindowExposed(login));
        check_on_screen(login);
        if (full_hd) QCOMPARE(login->pos(), QPoint(800, 300));
        login_as(install, "alice");
        QVERIFY(QTest::qWaitForWindowExposed(&install));
        check_on_screen(&install);
        QVERIFY(install.btn_launch->isVisibleTo(&install));
        if (full_hd) QCOMPARE(install.pos(), QPoint(500, 200));
        const QString path = test_support::arena_qenv("ARENA_ARTIFACTS_DIR") +
                             QString("/launcher_screens_%1.png").arg(screen_size);
        install.screen()->grabWindow(0).save(path);
        qInfo("installer at %s: %s", qPrintable(text(install.frameGeometry())), qPrintable(path));
    }
};

int main(int argc, char** argv) {
    return test_support::run_on_own_screen<LauncherScreensTest, QApplication>(argc, argv,
                                                                              screen_size);
}

#include "screens_test.moc"
