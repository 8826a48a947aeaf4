// Programs of the simulation ended from outside by their process id while the station runs:
// the window names each one that ended, how it ended and what to do, in one notice, and the
// contest clock stops where it is; the ends that the station causes itself (clean-up, close)
// stay silent.
#include <QDoubleSpinBox>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTest>

#include <csignal>
#include <vector>

#include "menus/user_dialogs.h"
#include "sim_link_setup.h"
#include "station_fixture.h"
#include "station_life/program_ends_notice.h"
#include "window/mydemo.h"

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

// A contest program that runs until the robot's odometry is gone (here: until the test says
// so), then fails as the contestant's does.
const QByteArray contestant_without_robot =
    "import os, sys, time\n"
    "open(sys.argv[0] + '.args', 'w').write('x\\n' + str(os.getpid()))\n"
    "while not os.path.exists('odometry_gone'): time.sleep(0.05)\n"
    "sys.stderr.write('QStandardPaths: XDG_RUNTIME_DIR not set\\n')\n"
    "sys.stderr.write('contestant_mouse: explore: odometry stopped coming on /odom\\n')\n"
    "sys.exit(1)\n";

enum class Target { simulator, server_of_gazebo, overhead_viewer, robot_viewer };

qint64 pid_of(Mydemo& w, Target target) {
    switch (target) {
        case Target::simulator:
            return w.process_gazebo_world->processId();
        case Target::server_of_gazebo:
            for (const QString& child : children_of(w.process_gazebo_world->processId()))
                if (name_of(child.toLongLong()) == "gzserver") return child.toLongLong();
            return 0;
        case Target::overhead_viewer:
            return w.process_gazebo_camera_world->processId();
        case Target::robot_viewer:
            return w.process_gazebo_camera_urdf->processId();
    }
    return 0;
}

}  // namespace

Q_DECLARE_METATYPE(Target)

class SimLinkEndsTest : public QObject {
    Q_OBJECT

private slots:
    void ends_together_are_said_in_one_notice();
    void ended_program_is_named_data();
    void ended_program_is_named();
    void after_a_simulator_on_its_port();
    void ends_gather_in_one_box_until_it_is_closed();
    void one_box_gives_one_first_step();
};

// The simulator and the overhead viewer killed at once, then the contestant's program that
// loses its robot: one notice says all three, with the simulator's advice only.
void SimLinkEndsTest::ends_together_are_said_in_one_notice() {
    StationFixture f;
    SimLinkSetup sim(f, 93);
    f.write("contest.py", contestant_without_robot);
    Mydemo& w = f.start();
    w.arena_btn->click();
    wait_simulating(w, true);
    if (QTest::currentTestFailed()) return;
    // Into the start-line cell: the contest clock runs; the contest program runs.
    QTRY_VERIFY_WITH_TIMEOUT(w.arena_btn_reset_position->isEnabled(), 20000);
    w.arena_sbox_x->setValue(-1.35);
    w.arena_sbox_y->setValue(-1.17);
    w.arena_btn_reset_position->click();
    QTRY_VERIFY_WITH_TIMEOUT(w.timer_timer->isActive(), 30000);
    QTRY_VERIFY_WITH_TIMEOUT(w.timer_label_totaltime->text() != "0.000", 10000);
    w.timer_btn_start->click();
    QVERIFY(f.wait_started("contest.py"));
    QCOMPARE(f.notices.size(), std::size_t(0));

    for (Target t : {Target::simulator, Target::overhead_viewer})
        QCOMPARE(::kill(pid_t(pid_of(w, t)), SIGKILL), 0);
    const char* const both[] = {"仿真器 gzserver 被信号 9（SIGKILL）结束",
                                "俯视相机 overheadcam_node 被信号 9（SIGKILL）结束"};
    QTRY_VERIFY_WITH_TIMEOUT(!f.notices.empty() && f.notices.back().text.contains(both[0]) &&
                                 f.notices.back().text.contains(both[1]),
                             30000);
    QCOMPARE(f.notices.back().title, QString("多个程序已结束"));
    QVERIFY(!w.timer_btn_start->isEnabled());  // no simulator, no robot to run
    QVERIFY(!w.timer_timer->isActive());
    QCOMPARE(w.timer_clock.state(), contest::ContestClock::State::stopped);
    const QString total = w.timer_label_totaltime->text();
    QTest::qWait(200);
    QCOMPARE(w.timer_label_totaltime->text(), total);  // stopped, not reset

    // The contest program fails for want of a robot: said with the simulator's end.
    const std::size_t before = f.notices.size();
    f.write("odometry_gone", "");
    QTRY_VERIFY_WITH_TIMEOUT(f.notices.size() > before, 30000);
    QTest::qWait(300);
    const InfoBox& last = f.notices.back();
    for (const char* part :
         {both[0], both[1], "比赛计时已停止", "请按 清理后台进程，再按 启动仿真",
          "其后，选手程序 contest.py 以状态 1 退出：\ncontestant_mouse: explore: odometry "
          "stopped coming on /odom"})
        QVERIFY2(last.text.contains(part), qPrintable(notices_text(f)));
    // Neither the toolkit's warning, nor the contest program's own advice, nor a box of its own.
    for (const char* part : {"QStandardPaths", "按 重置", "再按 启动。"})
        QVERIFY2(!last.text.contains(part), qPrintable(notices_text(f)));
    QCOMPARE(last.title, QString("多个程序已结束"));
    for (const InfoBox& n : f.notices) QVERIFY2(n.title != "选手程序已结束", qPrintable(n.text));
    QCOMPARE(last.text.count("请按 清理后台进程"), 1);

    // As the notice says: clean up, start again at once. The start waits for the clean-up's
    // kills; neither they nor the close with a simulation running are said.
    const std::size_t said = f.notices.size();
    bool started_while_cleaning = false;
    connect(w.process_gazebo_world.get(), &QProcess::stateChanged, &w,
            [&](QProcess::ProcessState s) {
                if (s == QProcess::Starting && w.thread_clear->isRunning())
                    started_while_cleaning = true;
            });
    w.arena_btn_reset_bg->click();
    QVERIFY(w.arena_btn->isEnabled());
    w.arena_btn->click();
    wait_simulating(w, true);
    if (QTest::currentTestFailed()) return;
    QVERIFY(w.timer_btn_start->isEnabled());
    QVERIFY(!started_while_cleaning);
    w.arena_btn_reset_bg->click();
    QTRY_COMPARE_WITH_TIMEOUT(w.process_gazebo_world->state(), QProcess::NotRunning, 30000);
    QTRY_COMPARE_WITH_TIMEOUT(w.process_gazebo_camera_world->state(), QProcess::NotRunning, 30000);
    QTRY_VERIFY_WITH_TIMEOUT(!w.thread_clear->isRunning(), 30000);
    w.arena_btn->click();
    wait_simulating(w, true);
    if (QTest::currentTestFailed()) return;
    QVERIFY(w.close());
    f.stop();
    QCOMPARE(f.notices.size(), said);
}

void SimLinkEndsTest::ended_program_is_named_data() {
    QTest::addColumn<bool>("headless");
    QTest::addColumn<Target>("target");
    QTest::addColumn<int>("signal");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QStringList>("parts");
    QTest::newRow("overhead viewer killed")
        << true << Target::overhead_viewer << int(SIGKILL) << "俯视相机程序已结束"
        << QStringList{"俯视相机 overheadcam_node 被信号 9（SIGKILL）结束",
                       "请按 清理后台进程，再按 启动仿真"};
    QTest::newRow("robot viewer ended from outside")
        << true << Target::robot_viewer << int(SIGTERM) << "机器人相机程序已结束"
        << QStringList{"机器人相机 robotcam_node 被信号 15（SIGTERM）结束", "第一视角"};
    // The stand-in's server ends well on SIGTERM: still an end that the station did not cause.
    QTest::newRow("simulator ended from outside")
        << true << Target::simulator << int(SIGTERM) << "仿真程序已结束"
        << QStringList{"仿真器 gzserver 结束了，但不是本站让它结束的（退出状态 0",
                       "请按 清理后台进程，再按 启动仿真"};
    // With its window the station's process is gazebo, which ends when its server does.
    QTest::newRow("server of the windowed simulator killed")
        << false << Target::server_of_gazebo << int(SIGKILL) << "仿真程序已结束"
        << QStringList{"仿真器 gazebo 以状态 1 退出", "请按 清理后台进程，再按 启动仿真"};
}

void SimLinkEndsTest::ended_program_is_named() {
    QFETCH(bool, headless);
    QFETCH(Target, target);
    QFETCH(int, signal);
    QFETCH(QString, title);
    QFETCH(QStringList, parts);
    StationFixture f;
    SimLinkSetup sim(f, 94);
    // As on a machine without a session: the viewers' toolkit warns on its error output.
    const QByteArray runtime_dir = qgetenv("XDG_RUNTIME_DIR");
    qunsetenv("XDG_RUNTIME_DIR");
    Mydemo& w = f.start();
    w.arena_rbtn->setChecked(headless);
    w.arena_btn->click();
    wait_simulating(w, headless);
    if (target == Target::robot_viewer) {
        w.view_action_first->trigger();
        QTRY_COMPARE_WITH_TIMEOUT(w.process_gazebo_camera_urdf->state(), QProcess::Running, 30000);
        QTest::qWait(1000);  // its window is up
    }
    if (!runtime_dir.isEmpty()) qputenv("XDG_RUNTIME_DIR", runtime_dir);
    if (QTest::currentTestFailed()) return;
    const qint64 pid = pid_of(w, target);
    QVERIFY(pid > 0);
    QCOMPARE(::kill(pid_t(pid), signal), 0);
    QTRY_COMPARE_WITH_TIMEOUT(f.notices.size(), std::size_t(1), 30000);
    QCOMPARE(f.notices[0].title, title);
    for (const QString& part : parts)
        QVERIFY2(f.notices[0].text.contains(part), qPrintable(notices_text(f)));
    QVERIFY2(!f.notices[0].text.contains("QStandardPaths"), qPrintable(notices_text(f)));
    QVERIFY2(!f.notices[0].text.contains("比赛计时"), qPrintable(notices_text(f)));
    const bool simulator = target == Target::simulator || target == Target::server_of_gazebo;
    // 启动 is offered only with a simulator: off at once when it ends (启动 was not pressed),
    // and also after 碰触 and 重置.
    QCOMPARE(w.timer_btn_start->isEnabled(), !simulator);
    for (QPushButton* b : {w.timer_btn_touch, w.timer_btn_reset}) {
        b->click();
        QCOMPARE(w.timer_btn_start->isEnabled(), !simulator);
    }
    w.arena_btn_reset_bg->click();
    QTRY_VERIFY_WITH_TIMEOUT(!w.groupBox->isEnabled(), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(!w.thread_clear->isRunning(), 30000);
    QTest::qWait(500);  // the clean-up's kills find nothing more to say
    QCOMPARE(f.notices.size(), std::size_t(1));
}

// A simulator that the station did not start holds its port, with the robot in its world (as
// one that outlived a killed station would): the station's simulator cannot run and the spawn
// finds the robot there. One box says both, with one first step, and the spawn's tries do not
// repeat their message on standard error.
void SimLinkEndsTest::after_a_simulator_on_its_port() {
    StationFixture f;
    SimLinkSetup sim(f, 95);
    QProcess* other = f.start_process(stand_in("gzserver"), {f.path("world/primary.world")});
    const QStringList spawn = {"model", "-m",    "ZLN_Robot", "-f",   "models/micromouse.urdf",
                               "-x",    "-1.35", "-y",        "-1.35"};
    bool spawned = false;
    for (int i = 0; i < 100 && !spawned; ++i) {
        QProcess gz;
        gz.setWorkingDirectory(f.path(""));
        gz.start(stand_in("gz"), spawn);
        spawned = gz.waitForFinished(10000) && gz.exitCode() == 0;
        if (!spawned) QTest::qWait(100);
    }
    QVERIFY(spawned);
    StderrCapture errors;
    Mydemo& w = f.start();
    w.arena_btn->click();
    QTRY_VERIFY_WITH_TIMEOUT(
        !f.notices.empty() && f.notices.back().text.contains("cannot spawn model"), 60000);
    QTest::qWait(500);
    const InfoBox& last = f.notices.back();
    for (const InfoBox& n : f.notices)
        QVERIFY2(n.title == "仿真程序已结束" || n.title == "多个程序已结束",
                 qPrintable(notices_text(f)));
    QVERIFY2(last.text.contains("仿真器 gzserver") &&
                 last.text.contains("其后，没有把机器人放进仿真") &&
                 last.text.endsWith("\n\n请按 清理后台进程，再按 启动仿真，重新开始仿真。"),
             qPrintable(notices_text(f)));
    QVERIFY2(!last.text.contains("重设机器人"), qPrintable(notices_text(f)));
    const QString said = errors.text();
    QVERIFY2(said.count("cannot spawn model") <= 2, qPrintable(said));
    QVERIFY2(said.contains(QRegularExpression("gz: the same message [0-9]+ more times")),
             qPrintable(said));
    QVERIFY(other->state() == QProcess::Running);
}

// The real box: one for the group, its title and text growing with each end; once the user
// has closed it, the next end opens a box of its own.
void SimLinkEndsTest::ends_gather_in_one_box_until_it_is_closed() {
    using Weight = station::ProgramEndsNotice::Weight;
    station::set_notice_box(nullptr);
    QWidget window;
    window.show();
    station::ProgramEndsNotice ends("program ends", "多个程序已结束");
    const auto boxes = [&] { return window.findChildren<QMessageBox*>(); };
    ends.add(&window, {"仿真程序已结束", "仿真器 gzserver 被信号 9（SIGKILL）结束",
                       "请按 清理后台进程。", Weight::restart});
    QCOMPARE(boxes().size(), 1);
    QCOMPARE(boxes()[0]->windowTitle(), QString("仿真程序已结束"));
    QVERIFY(boxes()[0]->isVisible());
    QCOMPARE(boxes()[0]->windowModality(), Qt::NonModal);
    ends.add(&window, {"俯视相机程序已结束", "俯视相机 overheadcam_node 被信号 9（SIGKILL）结束",
                       "请按 清理后台进程。", Weight::restart});
    ends.add(&window,
             {"仿真程序已结束", "其后，选手程序 contest.py 以状态 1 退出", "", Weight::none});
    QCOMPARE(boxes().size(), 1);
    QCOMPARE(boxes()[0]->windowTitle(), QString("多个程序已结束"));
    QCOMPARE(boxes()[0]->text(),
             QString("仿真器 gzserver 被信号 9（SIGKILL）结束\n\n俯视相机 overheadcam_node 被信号 "
                     "9（SIGKILL）结束\n\n其后，选手程序 contest.py 以状态 1 退出\n\n请按 "
                     "清理后台进程。"));
    // Another notice of the window keeps a box of its own.
    station::show_notice(&window, "成绩上传失败", "x");
    QCOMPARE(boxes().size(), 2);

    boxes()[0]->close();
    QTRY_COMPARE(boxes().size(), 1);
    ends.add(&window, {"机器人相机程序已结束", "机器人相机 robotcam_node 被信号 15（SIGTERM）结束",
                       "", Weight::none});
    QMessageBox* box = window.findChild<QMessageBox*>("notice: program ends");
    QVERIFY(box);
    QCOMPARE(box->windowTitle(), QString("机器人相机程序已结束"));
    QCOMPARE(box->text(), QString("机器人相机 robotcam_node 被信号 15（SIGTERM）结束"));
    // After clear() (a clean-up, a new start) the box starts afresh as well.
    ends.clear();
    ends.add(&window, {"仿真程序已结束", "仿真器 gzserver 以状态 1 退出", "", Weight::none});
    QCOMPARE(box->windowTitle(), QString("仿真程序已结束"));
    QCOMPARE(box->text(), QString("仿真器 gzserver 以状态 1 退出"));
}

// Ends said together give one first step, the one that works: the weightiest, whatever the
// order in which the ends came.
void SimLinkEndsTest::one_box_gives_one_first_step() {
    using Weight = station::ProgramEndsNotice::Weight;
    using Report = station::ProgramEndsNotice::Report;
    const QString restart = "请按 清理后台进程，再按 启动仿真，重新开始仿真。";
    const QString again = "请排除上面所说的原因，然后按 重置，再按 启动。";
    const QString view = "在 视角 菜单中选择 第一视角，可以重新打开机器人相机。";
    const QString respawn = "请按 重设机器人 重试。";
    const Report simulator{"仿真程序已结束", "仿真器 gzserver 被信号 9（SIGKILL）结束", restart,
                           Weight::restart};
    const Report overhead{"俯视相机程序已结束", "俯视相机 overheadcam_node 被信号 9（SIGKILL）结束",
                          restart, Weight::restart};
    const Report robot_view{"机器人相机程序已结束", "机器人相机 robotcam_node 以状态 1 退出", view,
                            Weight::view};
    const Report contestant{"选手程序已结束", "选手程序 contest.py 以状态 1 退出", again,
                            Weight::retry};
    const Report spawn{"机器人生成失败", "没有把机器人放进仿真：\ngz: cannot spawn model", respawn,
                       Weight::retry};
    struct Row {
        const char* name;
        std::vector<Report> reports;
        QString step;
    };
    const Row rows[] = {
        {"simulator, viewer, contestant", {simulator, overhead, contestant}, restart},
        {"contestant first, then the simulator", {contestant, simulator, overhead}, restart},
        {"robot viewer, then the simulator", {robot_view, simulator}, restart},
        {"a failed spawn, then the simulator", {spawn, simulator}, restart},
        {"robot viewer and contestant", {robot_view, contestant}, again},
        {"a failed spawn alone", {spawn}, respawn},
        {"robot viewer alone", {robot_view}, view},
    };
    const QString steps[] = {restart, again, view, respawn};
    for (const Row& row : rows) {
        const QString text = station::ProgramEndsNotice::text_of(row.reports);
        QVERIFY2(text.endsWith("\n\n" + row.step), qPrintable(QString(row.name) + ": " + text));
        for (const QString& step : steps) QCOMPARE(text.count(step), step == row.step ? 1 : 0);
        for (const Report& r : row.reports) QVERIFY2(text.contains(r.text), row.name);
    }
}

QTEST_MAIN(SimLinkEndsTest)
#include "sim_link_ends_test.moc"
