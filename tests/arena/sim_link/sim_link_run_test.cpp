// The simulation link with the stand-in simulator: a headless start with the spawn, the
// spin thread, respawns into the start-line and goal cells, live plots while the robot
// turns, the clean-up and a second start; and a start with the simulator's window.
#include <QDoubleSpinBox>
#include <QElapsedTimer>
#include <QFile>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>

#include <QScopeGuard>

#include <algorithm>
#include <cmath>
#include <csignal>

#include "../../support/child_death.h"
#include "../../support/process_tree.h"
#include "../../support/test_env.h"
#include "sim_link_setup.h"
#include "station_fixture.h"
#include "telemetry/heading.h"
#include "telemetry/walls.h"
#include "window/mydemo.h"

namespace {

using test_support::children_of;
using test_support::descendants_of;
using test_support::name_of;

QString last_log_line(Mydemo& w) {
    return w.mouse_plaintext_walls->toPlainText().split('\n').last();
}

void respawn(Mydemo& w, double x, double y, double yaw = 1.5708) {
    QTRY_VERIFY_WITH_TIMEOUT(w.arena_btn_reset_position->isEnabled(), 20000);
    w.arena_sbox_x->setValue(x);
    w.arena_sbox_y->setValue(y);
    w.arena_sbox_Y->setValue(yaw);
    w.arena_btn_reset_position->click();
}

// The wall code that the robot's live scan shows where it stands now.
QString live_wall_code(Mydemo& w) {
    const int dir = telemetry::heading_code(w.plot_current_yaw, w.dir);
    return QString::fromStdString(telemetry::robot_wall_string(dir, w.plot_current_f,
                                                               w.plot_current_r, w.plot_current_l))
        .mid(1);
}
}  // namespace

class SimLinkRunTest : public QObject {
    Q_OBJECT

private slots:
    void headless_run();
    void windowed_start();
    void signal_ends_the_station();
};

void SimLinkRunTest::headless_run() {
    StationFixture f;
    SimLinkSetup sim(f, 82);
    Mydemo& w = f.start();
    QSignalSpy starts(&w, &Mydemo::startsignal);
    QSignalSpy goals(&w, &Mydemo::endsignal);
    w.score3 = {7, 7};

    w.arena_btn->click();
    QCOMPARE(w.process_gazebo_world->program(), stand_in("gzserver"));
    QTRY_VERIFY_WITH_TIMEOUT(w.thread_ros->isRunning(), 30000);
    QVERIFY(w.plot_timer->isActive());
    // The robot at the start pose: sensor values arrive, no cell change yet.
    QTRY_VERIFY_WITH_TIMEOUT(w.plot_current_f.load() > 0.0, 30000);
    QTRY_VERIFY2_WITH_TIMEOUT(std::abs(w.plot_current_yaw.load() - 4.7124) < 0.01,
                              qPrintable(QString("yaw %1").arg(w.plot_current_yaw.load())), 30000);
    QCOMPARE(w.mouse_plaintext_walls->toPlainText(), QString("( 0, 0), 0001"));
    QTRY_VERIFY_WITH_TIMEOUT(w.process_gazebo_camera_world->state() == QProcess::Running, 30000);

    // Into the start-line cell and into a goal cell.
    respawn(w, -1.35, -1.17);
    QTRY_COMPARE_WITH_TIMEOUT(starts.count(), 1, 30000);
    QCOMPARE(starts[0][0].toInt(), 1);
    // The events go when the odometry enters the cell; the log line when its scan has come.
    QTRY_VERIFY2_WITH_TIMEOUT(last_log_line(w).startsWith("( 0, 1), "),
                              qPrintable(last_log_line(w)), 10000);
    QCOMPARE(last_log_line(w).size(), 13);
    // The walls of the new cell, as the robot standing there sees them (once its scans at
    // the new pose have come).
    QTRY_COMPARE_WITH_TIMEOUT(last_log_line(w).mid(9), live_wall_code(w), 10000);
    const QString start_line_walls = last_log_line(w).mid(9);
    respawn(w, -0.09, -0.09, 3.1416);
    QTRY_COMPARE_WITH_TIMEOUT(goals.count(), 1, 30000);
    QTRY_COMPARE_WITH_TIMEOUT(last_log_line(w).left(9), QString("( 7, 7), "), 10000);
    QCOMPARE(w.score3_flag, 1);
    QTRY_COMPARE_WITH_TIMEOUT(w.dir, 3, 10000);
    QTRY_COMPARE_WITH_TIMEOUT(last_log_line(w).mid(9), live_wall_code(w), 10000);
    QVERIFY(last_log_line(w).mid(9) != start_line_walls);  // the old cell's walls would show

    // Turning in place: the turn rate and the yaw curve follow.
    auto driver = std::make_shared<rosdds::Node>("driver");
    auto cmd_vel = driver->create_publisher<geometry_msgs::msg::Twist>("/cmd_vel", 10);
    QVERIFY(cmd_vel->wait_for_subscriptions(1, std::chrono::seconds(20)));
    geometry_msgs::msg::Twist turn;
    turn.angular.z = 1.5;
    cmd_vel->publish(turn);
    QTRY_VERIFY2_WITH_TIMEOUT(std::abs(w.current_speed_z.load() - 1.5) < 0.01,
                              qPrintable(QString("turn rate %1").arg(w.current_speed_z.load())),
                              30000);
    // The yaw curve spans more than 0.5 rad while the robot turns.
    const auto yaw_range = [&w] {
        const auto [lowest, highest] =
            std::minmax_element(w.plot_value_yaw.begin(), w.plot_value_yaw.end());
        return std::make_pair(*lowest, *highest);
    };
    QTRY_VERIFY2_WITH_TIMEOUT(
        yaw_range().second - yaw_range().first > 0.5,
        qPrintable(
            QString("yaw curve from %1 to %2").arg(yaw_range().first).arg(yaw_range().second)),
        30000);
    cmd_vel->publish(geometry_msgs::msg::Twist());
    QTRY_VERIFY2_WITH_TIMEOUT(std::abs(w.current_speed_z.load()) < 0.01,
                              qPrintable(QString("turn rate %1").arg(w.current_speed_z.load())),
                              30000);
    w.plotview->replot();
    QTest::qWait(300);
    save_screenshot("sim_link_station_running");
    save_screenshot("sim_link_station_window", &w);

    w.arena_btn_reset_gazebo->click();  // waited for; the simulator keeps running
    QCOMPARE(w.process_gazebo_world->state(), QProcess::Running);

    // Clean-up: the simulator and the viewer end, the spin thread and the plots go on.
    w.arena_btn_reset_bg->click();
    QVERIFY(w.arena_btn->isEnabled() && !w.groupBox->isEnabled());
    QTRY_COMPARE_WITH_TIMEOUT(w.process_gazebo_world->state(), QProcess::NotRunning, 30000);
    QTRY_COMPARE_WITH_TIMEOUT(w.process_gazebo_camera_world->state(), QProcess::NotRunning, 30000);
    QVERIFY(w.thread_ros->isRunning());
    QVERIFY(w.plot_timer->isActive());

    // A second start: the robot is back in the start cell, with the same spin thread.
    w.arena_btn->click();
    QTRY_VERIFY_WITH_TIMEOUT(last_log_line(w).startsWith("( 0, 0), "), 30000);
    QVERIFY(w.thread_ros->isRunning());
    w.arena_btn_reset_bg->click();
    QTRY_COMPARE_WITH_TIMEOUT(w.process_gazebo_world->state(), QProcess::NotRunning, 30000);
}

void SimLinkRunTest::windowed_start() {
    StationFixture f;
    SimLinkSetup sim(f, 83);
    Mydemo& w = f.start();
    w.arena_rbtn->setChecked(false);
    QElapsedTimer since_start;
    w.arena_btn->click();
    since_start.start();
    QCOMPARE(w.process_gazebo_world->program(), stand_in("gazebo"));
    QTRY_VERIFY_WITH_TIMEOUT(w.thread_ros->isRunning(), 30000);
    QTRY_VERIFY_WITH_TIMEOUT(w.plot_current_f.load() > 0.0, 30000);
    while (since_start.elapsed() < 4500) QTest::qWait(50);
    QVERIFY(w.process_gazebo_camera_world->program().isEmpty());  // no overhead viewer
    save_screenshot("sim_link_station_windowed");
    w.arena_btn_reset_bg->click();
    // The kill list ends the server and the window, and with them the simulator.
    QTRY_COMPARE_WITH_TIMEOUT(w.process_gazebo_world->state(), QProcess::NotRunning, 30000);

    // The station ended while the simulator runs: its server and its window end too. (The
    // start waits for the rest of the kill list.)
    w.arena_btn->click();
    QTRY_COMPARE_WITH_TIMEOUT(w.process_gazebo_world->state(), QProcess::Running, 30000);
    const qint64 simulator = w.process_gazebo_world->processId();
    QList<qint64> children;
    QTRY_VERIFY_WITH_TIMEOUT((children = children_of(simulator)).size() == 2, 30000);
    f.stop();
    QVERIFY(!process_alive(simulator));
    for (qint64 child : children) QTRY_VERIFY_WITH_TIMEOUT(!process_alive(child), 30000);
}

// SIGTERM to the station program while the simulator runs: the window closes as the user
// would close it, the simulator and the viewer end with it, and the exit status is 0.
void SimLinkRunTest::signal_ends_the_station() {
    StationFixture f;
    SimLinkSetup sim(f, 84);
    QProcess station;
    station.setWorkingDirectory(f.path(""));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("PROBE_SCRIPT", "simulate");
    station.setProcessEnvironment(env);
    station.setProcessChannelMode(QProcess::SeparateChannels);
    test_support::die_with_test(station);
    station.start(test_support::arena_qenv("ARENA_BIN_DIR") + "/station_probe", {"alice"});
    QVERIFY2(station.waitForStarted(10000),
             qPrintable(station.program() + " did not start: " + station.errorString()));
    QList<qint64> started;
    // Whatever the outcome, nothing that the station started outlives the test.
    auto end_all = qScopeGuard([&] {
        if (station.state() != QProcess::NotRunning) started << descendants_of(station.processId());
        for (qint64 pid : started)
            if (process_alive(pid)) ::kill(pid_t(pid), SIGKILL);
        station.kill();
        station.waitForFinished(10000);
    });
    QByteArray out;
    QTRY_VERIFY_WITH_TIMEOUT((out += station.readAllStandardOutput()).contains("SIMULATING"),
                             60000);
    started = descendants_of(station.processId());
    QStringList names;
    for (qint64 pid : started) names << name_of(pid);
    QVERIFY2(names.contains("gzserver") && names.contains(QString("overheadcam_node").left(15)),
             qPrintable(names.join(' ')));

    QCOMPARE(::kill(pid_t(station.processId()), SIGTERM), 0);
    const bool ended = station.waitForFinished(60000);
    const QByteArray err = station.readAllStandardError();
    QVERIFY2(ended, ("the station still runs 60 s after SIGTERM; it wrote: " + err).constData());
    QCOMPARE(station.exitStatus(), QProcess::NormalExit);
    QVERIFY2(station.exitCode() == 0, err.constData());
    QVERIFY2(err.contains("closing the station"), err.constData());
    QVERIFY2(!err.contains("QThread: Destroyed"), err.constData());
    // The clean-up's kill list ran, as on a close of the window.
    QVERIFY(f.log_lines().contains("killall\t-9\tgzserver"));
    for (qint64 pid : started)
        QTRY_VERIFY2_WITH_TIMEOUT(!process_alive(pid),
                                  qPrintable(QString("%1 (%2) is left").arg(pid).arg(name_of(pid))),
                                  30000);
}

QTEST_MAIN(SimLinkRunTest)
#include "sim_link_run_test.moc"
