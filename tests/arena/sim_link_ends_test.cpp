// Programs of the simulation killed from outside by their process id while the station runs:
// the window says which one ended and what to do, and the contest clock stops where it is;
// the ends that the station causes itself (clean-up, close) stay silent.
#include <QDoubleSpinBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <csignal>

#include "mydemo.h"
#include "sim_link_setup.h"
#include "station_fixture.h"

namespace {

QStringList children_of(qint64 pid) {
    QFile file(QString("/proc/%1/task/%1/children").arg(pid));
    if (!file.open(QIODevice::ReadOnly)) return {};
    return QString::fromLatin1(file.readAll()).split(' ', Qt::SkipEmptyParts);
}

QString name_of(qint64 pid) {
    QFile file(QString("/proc/%1/comm").arg(pid));
    return file.open(QIODevice::ReadOnly) ? QString::fromLatin1(file.readAll()).trimmed() : "";
}

QString notices_text(const StationFixture& f) {
    QStringList all;
    for (const InfoBox& n : f.notices) all << n.title + "|" + n.text;
    return all.join("\n---\n");
}

// Waits for the running state: the robot's sensors, and the overhead viewer when headless.
void wait_simulating(Mydemo& w, bool headless) {
    QTRY_VERIFY_WITH_TIMEOUT(w.thread_ros->isRunning() && w.plot_current_f.load() > 0.0, 30000);
    if (headless) {
        QTRY_VERIFY_WITH_TIMEOUT(w.process_gazebo_camera_world->state() == QProcess::Running,
                                 30000);
    }
}

}  // namespace

class SimLinkEndsTest : public QObject {
    Q_OBJECT

private slots:
    void killed_simulator_and_viewer_are_said();
    void killed_server_of_the_windowed_simulator_is_said();
};

void SimLinkEndsTest::killed_simulator_and_viewer_are_said() {
    StationFixture f;
    SimLinkSetup sim(f, 93);
    Mydemo& w = f.start();
    w.arena_btn->click();
    wait_simulating(w, true);
    if (QTest::currentTestFailed()) return;
    // Into the start-line cell: the contest clock runs.
    QTRY_VERIFY_WITH_TIMEOUT(w.arena_btn_reset_position->isEnabled(), 20000);
    w.arena_sbox_x->setValue(-1.35);
    w.arena_sbox_y->setValue(-1.17);
    w.arena_btn_reset_position->click();
    QTRY_VERIFY_WITH_TIMEOUT(w.timer_timer->isActive(), 30000);
    QTRY_VERIFY_WITH_TIMEOUT(w.timer_label_totaltime->text() != "0.000", 10000);
    QCOMPARE(f.notices.size(), std::size_t(0));

    const qint64 server = w.process_gazebo_world->processId();
    QCOMPARE(::kill(pid_t(server), SIGKILL), 0);
    QTRY_COMPARE_WITH_TIMEOUT(f.notices.size(), std::size_t(1), 30000);
    QCOMPARE(f.notices[0].title, QString("仿真程序已结束"));
    for (const char* part : {"gzserver crashed or was killed", "contest clock is stopped",
                             "Press 清理后台进程, then 启动仿真"})
        QVERIFY2(f.notices[0].text.contains(part), qPrintable(notices_text(f)));
    QVERIFY(!w.timer_timer->isActive());
    QCOMPARE(w.timer_clock.state(), contest::ContestClock::State::stopped);
    const QString total = w.timer_label_totaltime->text();
    QTest::qWait(200);
    QCOMPARE(w.timer_label_totaltime->text(), total);  // stopped, not reset

    // The overhead viewer, killed as well, is named on its own.
    const qint64 viewer = w.process_gazebo_camera_world->processId();
    QCOMPARE(::kill(pid_t(viewer), SIGKILL), 0);
    QTRY_COMPARE_WITH_TIMEOUT(f.notices.size(), std::size_t(2), 30000);
    QVERIFY2(f.notices[1].text.contains("overheadcam_node crashed or was killed"),
             qPrintable(notices_text(f)));

    // As the notice says: clean up, start again. Neither the clean-up's kills nor the close
    // with a simulation running are said.
    w.arena_btn_reset_bg->click();
    QVERIFY(w.arena_btn->isEnabled());
    QTRY_VERIFY_WITH_TIMEOUT(!w.thread_clear->isRunning(), 30000);
    w.arena_btn->click();
    wait_simulating(w, true);
    if (QTest::currentTestFailed()) return;
    w.arena_btn_reset_bg->click();
    QTRY_COMPARE_WITH_TIMEOUT(w.process_gazebo_world->state(), QProcess::NotRunning, 30000);
    QTRY_COMPARE_WITH_TIMEOUT(w.process_gazebo_camera_world->state(), QProcess::NotRunning, 30000);
    QTRY_VERIFY_WITH_TIMEOUT(!w.thread_clear->isRunning(), 30000);
    w.arena_btn->click();
    wait_simulating(w, true);
    if (QTest::currentTestFailed()) return;
    QVERIFY(w.close());
    f.stop();
    QCOMPARE(f.notices.size(), std::size_t(2));
}

// With the simulator's window, the station's process is gazebo, which ends when its server
// does: the notice names gazebo and its status.
void SimLinkEndsTest::killed_server_of_the_windowed_simulator_is_said() {
    StationFixture f;
    SimLinkSetup sim(f, 94);
    Mydemo& w = f.start();
    w.arena_rbtn->setChecked(false);
    w.arena_btn->click();
    wait_simulating(w, false);
    if (QTest::currentTestFailed()) return;
    qint64 server = 0;
    for (const QString& child : children_of(w.process_gazebo_world->processId()))
        if (name_of(child.toLongLong()) == "gzserver") server = child.toLongLong();
    QVERIFY(server > 0);
    QCOMPARE(::kill(pid_t(server), SIGKILL), 0);
    QTRY_COMPARE_WITH_TIMEOUT(f.notices.size(), std::size_t(1), 30000);
    QVERIFY2(f.notices[0].text.contains("gazebo ended with status 1"), qPrintable(notices_text(f)));
    QVERIFY2(!f.notices[0].text.contains("contest clock"), qPrintable(notices_text(f)));
    w.arena_btn_reset_bg->click();
    QTRY_VERIFY_WITH_TIMEOUT(!w.groupBox->isEnabled(), 10000);
    QTest::qWait(500);  // the clean-up's kills find nothing more to say
    QCOMPARE(f.notices.size(), std::size_t(1));
}

QTEST_MAIN(SimLinkEndsTest)
#include "sim_link_ends_test.moc"
