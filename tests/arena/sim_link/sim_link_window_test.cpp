// The simulation link of the station's main window without the simulator: start values,
// cell entries and their events, the sensor callbacks, the spin thread over DDS, the live
// plots, and the respawn and clean-up commands with a recording `gz`.
#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <iterator>
#include <limits>
#include <thread>
#include <vector>

#include "common/maze_geometry.h"
#include "contest/contest_rules.h"
#include "raw_sertype.h"
#include "sim_link/plot_paint.h"
#include "sim_link_setup.h"
#include "station_fixture.h"
#include "telemetry/plot_data.h"
#include "window/mydemo.h"

namespace {
constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double nan_value = std::numeric_limits<double>::quiet_NaN();

const QString open_style =
    "border-top:20px solid white;\nborder-right:20px solid white;\n"
    "border-bottom:20px solid white;\nborder-left:20px solid white;\n";

QLabel* drops_label(Mydemo& w) { return w.findChild<QLabel*>("ros_label_drops"); }

QStringList log_of(Mydemo& w) { return w.mouse_plaintext_walls->toPlainText().split('\n'); }

QList<int> flags_of(const QSignalSpy& spy) {
    QList<int> flags;
    for (const QList<QVariant>& call : spy) flags << call.at(0).toInt();
    return flags;
}

nav_msgs::msg::Odometry odometry(double x, double y, double yaw = M_PI / 2) {
    nav_msgs::msg::Odometry msg;
    msg.pose.pose.position.x = x;
    msg.pose.pose.position.y = y;
    msg.pose.pose.orientation.z = std::sin(yaw / 2);
    msg.pose.pose.orientation.w = std::cos(yaw / 2);
    return msg;
}

// A scan whose range i is i / 1000 m, so that each beam shows its index.
sensor_msgs::msg::LaserScan scan(std::size_t count) {
    sensor_msgs::msg::LaserScan msg;
    for (std::size_t i = 0; i < count; ++i) msg.ranges.push_back(float(i) / 1000.0f);
    return msg;
}

// A scan stamped `ms` milliseconds with these front, right and left ranges; 1 m elsewhere.
sensor_msgs::msg::LaserScan beams(int ms, double front, double right, double left) {
    sensor_msgs::msg::LaserScan msg;
    msg.header.stamp.sec = ms / 1000;
    msg.header.stamp.nanosec = static_cast<std::uint32_t>(ms % 1000) * 1000000u;
    msg.ranges.assign(360, 1.0f);
    msg.ranges[180] = float(front);
    msg.ranges[20] = float(right);
    msg.ranges[340] = float(left);
    return msg;
}

nav_msgs::msg::Odometry odometry_at(int ms, double x, double y, double yaw) {
    nav_msgs::msg::Odometry msg = odometry(x, y, yaw);
    msg.header.stamp.sec = ms / 1000;
    msg.header.stamp.nanosec = static_cast<std::uint32_t>(ms % 1000) * 1000000u;
    return msg;
}

// The centre of a cell, in metres.
double centre(int cell) { return -1.35 + 0.18 * cell; }
QStringList lines_of(StationFixture& f, const QString& name) {
    QString text = QString::fromUtf8(f.read(name));
    if (text == "<missing>") return {};
    QStringList lines = text.split('\n');
    lines.removeAll(QString());
    return lines;
}
}  // namespace

class SimLinkWindowTest : public QObject {
    Q_OBJECT

private slots:
    void startup_values();
    void cell_entries();
    void cell_entry_faults();
    void sensor_callbacks_data();
    void sensor_callbacks();
    void respawn_walls_data();
    void respawn_walls();
    void straight_run();
    void run_times_follow_the_odometry();
    void busy_window_keeps_each_entry();
    void spin_thread_over_dds();
    void plot_ticks_and_curves();
    void plot_channels_follow_the_sensors();
    void plot_steps_while_the_clock_runs();
    void plot_readout_and_switches();
    void plot_label_copies_the_pixels_of_its_text();
    void plot_drawn_directly_shows_the_same_pixels();
    void plot_clicks();
    void plot_fit_shows_every_curve();
    void respawn_and_clean_up();
    void start_without_models();
    void level_without_its_world();
    void drops_counted_whole_on_standard_error();
};

void SimLinkWindowTest::startup_values() {
    StationFixture f;
    SimLinkSetup sim(f, 72);
    Mydemo& w = f.start();
    QCOMPARE(w.mouse_cell.load(), telemetry::Cell({0, 0}));
    for (double v : {w.plot_current_l.load(), w.plot_current_lf.load(), w.plot_current_f.load(),
                     w.plot_current_rf.load(), w.plot_current_r.load(), w.plot_current_yaw.load(),
                     w.current_speed_x.load(), w.current_speed_z.load()})
        QCOMPARE(v, 0.0);
    QCOMPARE(w.position_x.load(), -1.35);
    // The respawn boxes start at the start pose, which the maze geometry gives.
    QCOMPARE(w.position_y.load(), maze_geometry::start_centre);
    QCOMPARE(w.arena_sbox_x->value(), telemetry::start_pose_x);
    QCOMPARE(w.arena_sbox_y->value(), telemetry::start_pose_y);
    QCOMPARE(w.arena_sbox_Y->value(), telemetry::start_pose_yaw);
    QCOMPARE(w.dir, 0);
    // The settings texts as stored, trailing zeros kept.
    QCOMPARE(w.mouse_label_lv->text(), QString("0.10"));
    QCOMPARE(w.mouse_label_rv->text(), QString("0.20"));
    QVERIFY(!w.pixmap_up.isNull() && !w.pixmap_left.isNull());
    QCOMPARE(w.mouse_label_walls->pixmap().toImage(), w.pixmap_up.toImage());
    QCOMPARE(QString::fromStdString(w.ros_node->get_name()), QString("Mynode"));
    QCOMPARE(QString::fromStdString(w.publisher->get_topic_name()), QString("/mycontrol"));
    QVERIFY(!w.thread_ros->isRunning());
    QVERIFY(!w.plot_timer->isActive());
    QCOMPARE(w.plot_timer->interval(), 20);
    QCOMPARE(w.plot_timer->timerType(), Qt::PreciseTimer);
    QCOMPARE(w.plot_labelitem->text(), QString("<span style='font-size:12pt'>show data</span>"));
    const QCPGraph* curves[] = {w.plot_plotdataitem_l, w.plot_plotdataitem_lf,
                                w.plot_plotdataitem_f, w.plot_plotdataitem_rf,
                                w.plot_plotdataitem_r, w.plot_plotdataitem_yaw};
    const QStringList names = {"L", "LF", "F", "RF", "R", "Yaw"};
    for (int c = 0; c < 6; ++c) {
        QCOMPARE(curves[c]->name(), names[c]);
        QCOMPARE(curves[c]->data()->size(), 50);
        QVERIFY(curves[c]->visible());
        for (int i = 0; i < 50; ++i) QCOMPARE(curves[c]->data()->at(i)->value, 0.0);
    }
    QCOMPARE(w.plot_plotdataitem_lf->pen().color(), QColor(255, 135, 80));
    QCOMPARE(w.plot_vline->point1->coords().x(), 0.0);
    QCOMPARE(w.process_gazebo_world->state(), QProcess::NotRunning);
    QVERIFY(w.process_gazebo_world->program().isEmpty());
}

void SimLinkWindowTest::cell_entries() {
    StationFixture f;
    SimLinkSetup sim(f, 73);
    Mydemo& w = f.start();
    QSignalSpy starts(&w, &Mydemo::startsignal);
    QSignalSpy goals(&w, &Mydemo::endsignal);
    // The goal event's handlers run before the cell's scoring points are marked.
    QList<int> flag_at_goal;
    connect(&w, &Mydemo::endsignal, &w, [&] { flag_at_goal << w.score2_flag; });
    w.score2 = {7, 7};
    w.score3 = {3, 4};

    // Start-line cell with the default points there: the event, then all of them green.
    w.ros_mouse_custom_analysis("0,1,0,10101");
    QCOMPARE(flags_of(starts), QList<int>{1});
    for (QLabel* l : {w.score_label_1, w.score_label_4})
        QCOMPARE(l->styleSheet(), QString("background-color:green"));
    QCOMPARE(w.score_label_2->styleSheet(), QString());
    QCOMPARE(w.score1_flag + w.score2_flag + w.score3_flag + w.score4_flag, 2);
    QCOMPARE(w.mouse_label_walls->styleSheet(),
             QString("border-top:20px solid white;\nborder-right:20px solid red;\n"
                     "border-bottom:20px solid white;\nborder-left:20px solid red;\n"));
    QCOMPARE(log_of(w), QStringList({"( 0, 0), 0001", "( 0, 1), 0101"}));

    w.ros_mouse_custom_analysis("0,2,2,11111");  // away and back: the flags alternate
    QCOMPARE(w.mouse_label_walls->pixmap().toImage(), w.pixmap_bottom.toImage());
    w.ros_mouse_custom_analysis("0,1,1,11111");
    QCOMPARE(w.mouse_label_walls->pixmap().toImage(), w.pixmap_right.toImage());
    w.ros_mouse_custom_analysis("0,1,3,11111");
    QCOMPARE(w.mouse_label_walls->pixmap().toImage(), w.pixmap_left.toImage());
    w.timer_startsignal_flag = 1;  // as a contest reset sets it
    w.ros_mouse_custom_analysis("0,1,0,11111");
    QCOMPARE(flags_of(starts), QList<int>({1, 0, 1, 1}));
    QCOMPARE(w.mouse_label_walls->pixmap().toImage(), w.pixmap_up.toImage());
    QCOMPARE(w.mouse_label_walls->styleSheet(), open_style);

    // Every entry into a goal cell, also from one into another.
    for (const char* report : {"7,7,0,11111", "7,8,0,11111", "8,8,0,11111", "8,7,0,11111",
                               "7,7,0,11111", "6,7,0,11111", "9,8,0,11111"})
        w.ros_mouse_custom_analysis(report);
    QCOMPARE(goals.count(), 5);
    QCOMPARE(flag_at_goal, QList<int>({0, 1, 1, 1, 1}));
    QCOMPARE(w.score_label_2->styleSheet(), QString("background-color:green"));
    QCOMPARE(w.score3_flag, 0);
    w.ros_mouse_custom_analysis("3,4,9,11111");  // an unknown heading keeps the picture
    QCOMPARE(w.score3_flag, 1);
    QCOMPARE(w.mouse_label_walls->pixmap().toImage(), w.pixmap_up.toImage());

    // Cells outside the maze are logged as they are; no event.
    w.ros_mouse_custom_analysis("16,-1,0,10000");
    QCOMPARE(log_of(w).last(), QString("(16,-1), 0000"));
    QCOMPARE(w.mouse_label_walls->styleSheet(),
             QString("border-top:20px solid red;\nborder-right:20px solid red;\n"
                     "border-bottom:20px solid red;\nborder-left:20px solid red;\n"));
    QCOMPARE(starts.count(), 4);
    QCOMPARE(goals.count(), 5);
}

void SimLinkWindowTest::cell_entry_faults() {
    StationFixture f;
    SimLinkSetup sim(f, 74);
    Mydemo& w = f.start();
    QSignalSpy starts(&w, &Mydemo::startsignal);
    // Not four texts: rejected before any step.
    for (const char* report : {"0,1,0", "0,1,0,11111,1", ""}) w.ros_mouse_custom_analysis(report);
    QCOMPARE(starts.count(), 0);
    QCOMPARE(log_of(w).size(), 1);
    // Walls too short: the events, the points and the picture happen, then it ends.
    w.ros_mouse_custom_analysis("0,1,2,111");
    QCOMPARE(flags_of(starts), QList<int>{1});
    QCOMPARE(w.score1_flag, 1);
    QCOMPARE(w.mouse_label_walls->pixmap().toImage(), w.pixmap_bottom.toImage());
    QVERIFY(
        w.mouse_label_walls->styleSheet().startsWith("border-top:20px solid white;\n"
                                                     "border-right:20px solid red;"));
    QCOMPARE(log_of(w).size(), 1);
}

void SimLinkWindowTest::sensor_callbacks_data() {
    QTest::addColumn<double>("x");
    QTest::addColumn<double>("y");
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("row");
    QTest::newRow("spawn pose") << -1.35 << -1.35 << 0 << 0;
    QTest::newRow("edge of column 1") << -1.26 << -1.17 << 0 << 1;
    QTest::newRow("east edge") << 1.26 << 1.44 << 15 << 16;
    QTest::newRow("west outside") << -1.5 << -1.62 << 0 << -1;
    QTest::newRow("beyond east") << 1.5 << -0.09 << 16 << 7;
}

void SimLinkWindowTest::sensor_callbacks() {
    QFETCH(double, x);
    QFETCH(double, y);
    QFETCH(int, column);
    QFETCH(int, row);
    StationFixture f;
    SimLinkSetup sim(f, 75);
    Mydemo& w = f.start();
    QSignalSpy updates(&w, &Mydemo::updatesignal);

    w.ros_get_laser(scan(360));
    QCOMPARE(w.plot_current_l.load(), double(0.340f));
    QCOMPARE(w.plot_current_lf.load(), double(0.270f));
    QCOMPARE(w.plot_current_f.load(), double(0.180f));
    QCOMPARE(w.plot_current_rf.load(), double(0.090f));
    QCOMPARE(w.plot_current_r.load(), double(0.020f));
    w.ros_get_laser(scan(340));  // too few ranges: dropped, nothing stored
    QCOMPARE(w.plot_current_l.load(), double(0.340f));
    QCOMPARE(w.robot_link->dropped_total(), 1u);

    // Facing north with the ranges above: left (0.34 m) and front (0.18 m) open, right
    // (0.02 m) a wall.
    auto msg = odometry(x, y);
    msg.twist.twist.linear.x = -0.25;
    msg.twist.twist.angular.z = 0.5;
    w.ros_get_odom(msg);
    QCOMPARE(w.position_x.load(), x);
    QCOMPARE(w.current_speed_x.load(), -0.25);
    QCOMPARE(w.current_speed_z.load(), 0.5);
    QVERIFY(std::abs(w.plot_current_yaw.load() - (M_PI / 2 + 3.1415926)) < 1e-9);
    const bool changed = column != 0 || row != 0;
    QCOMPARE(updates.count(), changed ? 1 : 0);
    QCOMPARE(w.mouse_cell.load(), telemetry::Cell({column, row}));
    if (changed) {
        // The cell waits for a scan taken at the new pose; with it the handler runs inside
        // the emission (on this thread).
        QCOMPARE(log_of(w).size(), 1);
        w.ros_get_laser(scan(360));
        QCOMPARE(updates.count(), 2);
        QCOMPARE(w.dir, 0);
        QCOMPARE(w.mouse_block, QString("11101"));  // west open, south, east wall, north open
        QCOMPARE(
            log_of(w).last(),
            QString("(%1,%2), 1101").arg(QString::number(column), 2).arg(QString::number(row), 2));
    }
    const int signals_before = updates.count();
    w.ros_get_odom(odometry(x, y, 0.3));  // within the cell: no signal
    QCOMPARE(updates.count(), signals_before);

    // A position that gives no cell: the message is dropped whole, the cell stays.
    w.ros_get_odom(odometry(nan_value, 0.0, M_PI));
    QCOMPARE(w.mouse_cell.load(), telemetry::Cell({column, row}));
    QCOMPARE(w.position_x.load(), x);
    QVERIFY(std::abs(w.plot_current_yaw.load() - (0.3 + 3.1415926)) < 1e-9);
    QCOMPARE(w.robot_link->dropped_total(), 2u);
}

void SimLinkWindowTest::respawn_walls_data() {
    // From a cell to another, each pose with its heading and its front, right and left
    // ranges (0.1 m a wall, 0.5 m open).
    QTest::addColumn<QList<double>>("from");  // column, row, yaw, front, right, left
    QTest::addColumn<QList<double>>("to");
    QTest::addColumn<QString>("from_line");
    QTest::addColumn<QString>("to_line");
    QTest::newRow("start line north to goal west")
        << QList<double>{0, 1, M_PI / 2, 0.5, 0.1, 0.5} << QList<double>{7, 7, M_PI, 0.1, 0.5, 0.1}
        << "( 0, 1), 1101"
        << "( 7, 7), 0011";
    QTest::newRow("goal west to start line north")
        << QList<double>{7, 7, M_PI, 0.5, 0.5, 0.5} << QList<double>{0, 1, M_PI / 2, 0.5, 0.1, 0.1}
        << "( 7, 7), 1111"
        << "( 0, 1), 0101";
    QTest::newRow("east to south")
        << QList<double>{3, 4, 0.0, 0.5, 0.1, 0.1} << QList<double>{12, 9, -M_PI / 2, 0.1, 0.5, 0.1}
        << "( 3, 4), 1010"
        << "(12, 9), 1001";
}

// A respawn: the odometry at the new pose comes before the first scan taken there, and a
// scan taken at the old pose may still arrive after it.
void SimLinkWindowTest::respawn_walls() {
    QFETCH(QList<double>, from);
    QFETCH(QList<double>, to);
    QFETCH(QString, from_line);
    QFETCH(QString, to_line);
    StationFixture f;
    SimLinkSetup sim(f, 89);
    Mydemo& w = f.start();
    w.ros_get_odom(odometry_at(1000, centre(int(from[0])), centre(int(from[1])), from[2]));
    w.ros_get_laser(beams(1000, from[3], from[4], from[5]));
    QCOMPARE(log_of(w).last(), from_line);

    w.ros_get_odom(odometry_at(2000, centre(int(to[0])), centre(int(to[1])), to[2]));
    w.ros_get_laser(beams(1990, from[3], from[4], from[5]));
    w.ros_get_odom(odometry_at(2020, centre(int(to[0])), centre(int(to[1])), to[2]));
    QCOMPARE(log_of(w).size(), 2);
    w.ros_get_laser(beams(2030, to[3], to[4], to[5]));
    QCOMPARE(log_of(w), QStringList({"( 0, 0), 0001", from_line, to_line}));

    // With no scan at all the cell is reported when the wait is over, with the latest walls.
    w.ros_get_odom(odometry_at(3000, centre(15), centre(15), to[2]));
    QCOMPARE(log_of(w).size(), 3);
    QTRY_COMPARE_WITH_TIMEOUT(log_of(w).size(), 4, 10000);
    QCOMPARE(log_of(w).last(), "(15,15), " + to_line.right(4));
}

// Driving north through column 7 at 0.5 m/s: odometry at 50 Hz, scans at 20 Hz. Every cell
// is reported once, in order, with the walls seen in it, and the goal events come in turn.
void SimLinkWindowTest::straight_run() {
    StationFixture f;
    SimLinkSetup sim(f, 90);
    Mydemo& w = f.start();
    QStringList events;
    connect(&w, &Mydemo::startsignal, &w, [&](int flag) {
        events << QString("start %1 after %2").arg(flag).arg(log_of(w).last());
    });
    connect(&w, &Mydemo::endsignal, &w,
            [&] { events << QString("goal after %1").arg(log_of(w).last()); });
    // A wall on the left in even rows, on the right in rows 5 and 8; the way ahead open.
    auto walls_at = [](double y) {
        const int row = int((y + 1.44) / 0.18);
        return std::pair<double, double>{row % 3 == 2 ? 0.1 : 0.5, row % 2 == 0 ? 0.1 : 0.5};
    };
    w.ros_get_odom(odometry_at(0, centre(0), centre(1), M_PI / 2));  // into the start line
    w.ros_get_laser(beams(10, 0.5, 0.5, 0.5));
    for (int ms = 20; ms <= 1500; ms += 10) {
        const double y = centre(5) + 0.5 * (ms - 20) / 1000.0;
        const auto [right, left] = walls_at(y);
        if (ms % 20 == 0) w.ros_get_odom(odometry_at(ms, centre(7), y, M_PI / 2));
        if (ms % 50 == 0) w.ros_get_laser(beams(ms, 0.5, right, left));
    }
    QCOMPARE(log_of(w),
             QStringList({"( 0, 0), 0001", "( 0, 1), 1111", "( 7, 5), 1101", "( 7, 6), 0111",
                          "( 7, 7), 1111", "( 7, 8), 0101", "( 7, 9), 1111"}));
    QCOMPARE(events, QStringList({"start 1 after ( 0, 0), 0001", "goal after ( 7, 6), 0111",
                                  "goal after ( 7, 7), 1111"}));
}

// A station in contest mode whose contest clock reads `now`; its score uploads go nowhere.
Mydemo& start_contest(StationFixture& f, const double& now) {
    f.set_base_server("http://127.0.0.1:9");
    Mydemo& w = f.start();
    w.ui_enable_init(0);
    w.set_action_model_contest->setChecked(true);
    w.timer_clock = contest::ContestClock([&now] { return now; });
    return w;
}

// Odometry at 50 Hz, the laser at several rates and phases, stopping, or stamped by another
// clock; the contest clock ticks every 10 ms. The run time is the time between the odometry
// messages that entered the start line and the goal, whatever the ticks between them, and the
// total time at the goal is that time too (the clock started at that start line).
void SimLinkWindowTest::run_times_follow_the_odometry() {
    StationFixture f;
    SimLinkSetup sim(f, 93);
    double now = 0;
    Mydemo& w = start_contest(f, now);
    struct Laser {
        const char* name;
        int period_ms;
        int phase_ms;
        int stamp_offset_ms;
        int stops_at_ms;
    };
    const Laser lasers[] = {
        {"5 Hz", 200, 0, 0, 99999},
        {"5 Hz, late", 200, 130, 0, 99999},
        {"10 Hz", 100, 45, 0, 99999},
        {"20 Hz", 50, 0, 0, 99999},
        {"20 Hz, late", 50, 37, 0, 99999},
        {"40 Hz", 25, 11, 0, 99999},
        {"20 Hz, stopping", 50, 10, 0, 1000},
        {"20 Hz, stamps ahead", 50, 20, 500000, 99999},
        {"20 Hz, stamps behind", 50, 20, -900, 99999},
    };
    // The total time as the first goal of the run left it (the clock runs on after it).
    double goal_total = -1;
    QString goal_total_label;
    connect(&w, &Mydemo::endsignal, &w, [&] {
        if (goal_total >= 0) return;
        goal_total = w.timer_clock.total_time();
        goal_total_label = w.timer_label_totaltime->text();
    });
    int start_ms = 1000;
    for (const Laser& laser : lasers) {
        w.timer_reset();
        goal_total = -1;
        // North along column 0 into the start line, then along column 7 into the goal.
        const int respawn_ms = start_ms + 900;
        const int end_ms = respawn_ms + 1100;
        int entered_start = -1;
        int entered_goal = -1;
        for (int ms = start_ms; ms <= end_ms; ++ms) {
            now = ms / 1000.0;
            const bool first_leg = ms < respawn_ms;
            const int leg_ms = ms - (first_leg ? start_ms : respawn_ms);
            const double y = centre(first_leg ? 0 : 6) + 0.5 * leg_ms / 1000.0;  // 0.5 m/s
            if (ms % 20 == 0) {
                const telemetry::Cell before = w.mouse_cell.load();
                w.ros_get_odom(odometry_at(ms, centre(first_leg ? 0 : 7), y, M_PI / 2));
                const telemetry::Cell after = w.mouse_cell.load();
                if (after != before && after == telemetry::Cell({0, 1})) entered_start = ms;
                if (after != before && after == telemetry::Cell({7, 7})) entered_goal = ms;
            }
            if (ms <= start_ms + laser.stops_at_ms && (ms - laser.phase_ms) % laser.period_ms == 0)
                w.ros_get_laser(beams(ms + laser.stamp_offset_ms, 0.5, 0.1, 0.1));
            if (ms % 10 == 3) w.timer_update();
        }
        QVERIFY2(entered_start > 0 && entered_goal > 0, laser.name);
        QVERIFY2(!w.timer_clock.run_time_counted(), laser.name);  // the goal event came
        const double wanted = (entered_goal - entered_start) / 1000.0;
        const double got = w.timer_clock.run_time();
        const double total = goal_total;
        const QString what = QString("%1: run time %2 s, total time %3 s, odometry %4 s")
                                 .arg(laser.name)
                                 .arg(got, 0, 'f', 4)
                                 .arg(total, 0, 'f', 4)
                                 .arg(wanted, 0, 'f', 4);
        QVERIFY2(std::abs(got - wanted) < 1e-9 && std::abs(total - wanted) < 1e-9,
                 qPrintable(what));
        QCOMPARE(w.timer_clock.maze_time(), 0.0);
        QCOMPARE(w.timer_label_runtime->text(), QString::fromStdString(contest::timer_text(got)));
        QCOMPARE(goal_total_label, w.timer_label_runtime->text());
        start_ms = end_ms + 1000;
    }
}

// The window is busy while the robot crosses several cells: each entry is shown with the
// heading and the walls that it had, and the run is timed when its odometry came.
void SimLinkWindowTest::busy_window_keeps_each_entry() {
    StationFixture f;
    SimLinkSetup sim(f, 94);
    double now = 0;
    Mydemo& w = start_contest(f, now);
    // Cell, heading, front, right and left ranges (0.1 m a wall, 0.5 m open).
    const struct {
        int x, y;
        double yaw, front, right, left;
    } poses[] = {{0, 1, M_PI / 2, 0.5, 0.1, 0.5},
                 {1, 1, 0.0, 0.1, 0.1, 0.5},
                 {1, 2, M_PI / 2, 0.5, 0.5, 0.1},
                 {7, 7, M_PI, 0.1, 0.1, 0.5}};
    // The spin thread's callbacks while the GUI thread is blocked: the window's
    // handlers run only afterwards, all in one go.
    std::thread spin([&] {
        for (int i = 0; i < 4; ++i) {
            const int ms = 1000 + 700 * i;
            now = ms / 1000.0;
            const auto& p = poses[i];
            w.ros_get_odom(odometry_at(ms, centre(p.x), centre(p.y), p.yaw));
            now += 0.005;
            w.ros_get_laser(beams(ms + 5, p.front, p.right, p.left));
            now += 0.300;
            w.ros_get_odom(odometry_at(ms + 300, centre(p.x), centre(p.y), 1.0));  // turning
        }
    });
    spin.join();
    now = 10.0;
    QTRY_COMPARE_WITH_TIMEOUT(log_of(w).size(), 5, 10000);
    QCOMPARE(log_of(w), QStringList({"( 0, 0), 0001", "( 0, 1), 1101", "( 1, 1), 1001",
                                     "( 1, 2), 0111", "( 7, 7), 0110"}));
    QCOMPARE(w.timer_clock.run_time(), 2.1);
    QCOMPARE(w.timer_clock.maze_time(), 0.0);
}

void SimLinkWindowTest::spin_thread_over_dds() {
    StationFixture f;
    SimLinkSetup sim(f, 76);
    Mydemo& w = f.start();
    QSignalSpy starts(&w, &Mydemo::startsignal);
    auto node = std::make_shared<rosdds::Node>("tester");
    auto odom = node->create_publisher<nav_msgs::msg::Odometry>("/odom", 10);
    auto laser = node->create_publisher<sensor_msgs::msg::LaserScan>("/scan", 10);
    QStringList commands;
    auto control = node->create_subscription<std_msgs::msg::String>(
        "/mycontrol", 10,
        [&](const std_msgs::msg::String& m) { commands << QString::fromStdString(m.data); });
    QVERIFY(odom->wait_for_subscriptions(1, std::chrono::seconds(20)));
    QVERIFY(laser->wait_for_subscriptions(1, std::chrono::seconds(20)));
    QVERIFY(w.publisher->wait_for_subscriptions(1, std::chrono::seconds(20)));

    // Before the spin thread runs: published control commands go out, sensor messages wait.
    std_msgs::msg::String text;
    text.data = "1,0.1";
    w.publisher->publish(text);
    QTRY_VERIFY_WITH_TIMEOUT((rosdds::spin_some(node), commands == QStringList{"1,0.1"}), 20000);
    odom->publish(odometry(-1.35, -1.17));
    QTest::qWait(200);
    QCOMPARE(log_of(w).size(), 1);

    w.ros_start();
    QVERIFY(w.thread_ros->isRunning());
    QVERIFY(w.plot_timer->isActive());
    QTRY_COMPARE_WITH_TIMEOUT(log_of(w).size(), 2, 20000);
    QVERIFY(log_of(w).last().startsWith("( 0, 1), "));
    QCOMPARE(flags_of(starts), QList<int>{1});
    w.ros_start();  // a second start keeps the one spin
    QVERIFY(w.thread_ros->isRunning());

    // Unusable messages are dropped and the spin goes on: the cell is followed again, and
    // the window says that readings are being dropped.
    QVERIFY(drops_label(w)->isHidden());
    laser->publish(scan(100));
    for (const double bad : {nan_value, inf, 1e300}) odom->publish(odometry(bad, -0.99));
    QTRY_COMPARE_WITH_TIMEOUT(w.robot_link->dropped_total(), 4u, 20000);
    QVERIFY(w.thread_ros->isRunning());
    // A sample cut short (XCDR2, 100 bytes of an odometry message) from a raw writer counts
    // with them.
    dds_entity_t raw = dds_create_participant(rosdds::domain_id(), nullptr, nullptr);
    const ddsi_sertype* raw_type = nullptr;
    dds_entity_t raw_topic = rosdds::detail::create_raw_topic(
        raw, "rt/odom", "nav_msgs::msg::dds_::Odometry_", &raw_type);
    QVERIFY(raw > 0 && raw_topic > 0);
    dds_qos_t* raw_qos = dds_create_qos();
    dds_qset_reliability(raw_qos, DDS_RELIABILITY_RELIABLE, DDS_SECS(10));
    dds_entity_t raw_writer = dds_create_writer(raw, raw_topic, raw_qos, nullptr);
    dds_delete_qos(raw_qos);
    QTRY_VERIFY_WITH_TIMEOUT(([&] {
                                 dds_publication_matched_status_t st{};
                                 dds_get_publication_matched_status(raw_writer, &st);
                                 return st.current_count >= 1;
                             }()),
                             20000);
    std::vector<std::uint8_t> cut(4 + 100, 0);
    cut[1] = 0x07;
    QCOMPARE(dds_writecdr(raw_writer, rosdds::detail::raw_sample(raw_type, cut.data(), cut.size())),
             DDS_RETCODE_OK);
    QTRY_COMPARE_WITH_TIMEOUT(w.robot_link->dropped_total(), 5u, 20000);
    dds_delete(raw);
    odom->publish(odometry(-1.35, -0.99));
    QTRY_COMPARE_WITH_TIMEOUT(log_of(w).size(), 3, 20000);
    QVERIFY(log_of(w).last().startsWith("( 0, 2), "));
    QTRY_VERIFY_WITH_TIMEOUT(drops_label(w)->isVisible(), 5000);
    QTRY_VERIFY_WITH_TIMEOUT(drops_label(w)->text().contains("5"), 5000);
    save_screenshot("sim_link_readings_dropped", &w);
    laser->publish(scan(360));
    QTRY_COMPARE_WITH_TIMEOUT(w.plot_current_f.load(), double(0.180f), 20000);
    // The plot timer takes the latest values into the histories.
    QTRY_COMPARE_WITH_TIMEOUT(w.plot_value_f[49], double(0.180f), 20000);
    // No more drops: the indication goes.
    QTRY_VERIFY_WITH_TIMEOUT(drops_label(w)->isHidden(), 10000);
}

void SimLinkWindowTest::plot_ticks_and_curves() {
    StationFixture f;
    SimLinkSetup sim(f, 77);
    Mydemo& w = f.start();
    const QCPGraph* curves[] = {w.plot_plotdataitem_l, w.plot_plotdataitem_lf,
                                w.plot_plotdataitem_f, w.plot_plotdataitem_rf,
                                w.plot_plotdataitem_r, w.plot_plotdataitem_yaw};
    const std::array<double, 50>* histories[] = {&w.plot_value_l, &w.plot_value_lf,
                                                 &w.plot_value_f, &w.plot_value_rf,
                                                 &w.plot_value_r, &w.plot_value_yaw};
    for (int n = 1; n <= 3; ++n) {
        w.plot_current_l = n;
        w.plot_current_lf = 10 + n;
        w.plot_current_f = n == 2 ? inf : 20 + n;
        w.plot_current_rf = 30 + n;
        w.plot_current_r = 40 + n;
        w.plot_current_yaw = 50 + n;
        w.plot_update();
    }
    for (int c = 0; c < 6; ++c) {
        for (int i = 0; i < 47; ++i) QCOMPARE((*histories[c])[i], 0.0);
        // Each curve shows exactly its own history, the newest at x = 49.
        for (int i = 0; i < 50; ++i) {
            QCOMPARE(curves[c]->data()->at(i)->key, double(i));
            QCOMPARE(curves[c]->data()->at(i)->value, (*histories[c])[i]);
        }
    }
    QCOMPARE(w.plot_value_l[47], 1.0);
    QCOMPARE(w.plot_value_l[49], 3.0);
    QCOMPARE(w.plot_value_yaw[48], 52.0);
    QCOMPARE(w.plot_value_f[48], inf);
    // A hidden curve keeps taking samples.
    w.plot_cbox_r->click();
    QVERIFY(!w.plot_plotdataitem_r->visible());
    w.plot_update();
    QCOMPARE(w.plot_plotdataitem_r->data()->at(49)->value, 43.0);
    QCOMPARE(w.plot_plotdataitem_r->data()->at(48)->value, 43.0);
    w.plot_cbox_r->click();
    QVERIFY(w.plot_plotdataitem_r->visible());
    // Until the user sets the view, it follows the curves.
    const double upper = w.plot_viewbox->axis(QCPAxis::atLeft)->range().upper;
    QVERIFY2(upper > 53.0 && upper < 56.0, qPrintable(QString::number(upper)));  // a margin
}

// Scans and odometry through the sensor callbacks, at two poses: each of the six channels,
// found by its row of the channel table, shows its own sensor's value in its history, its
// curve and the read-out.
void SimLinkWindowTest::plot_channels_follow_the_sensors() {
    StationFixture f;
    SimLinkSetup sim(f, 97);
    Mydemo& w = f.start();
    // Range i is i / 1000 m, then i / 500 m; the yaw shows shifted by 3.1415926.
    struct Expected {
        telemetry::PlotChannel channel;
        double first, second;
        const char* readout;  // of the second
    };
    const Expected expected[] = {
        {telemetry::plot_l, 0.34f, 0.68f, ">L=0.680<"},
        {telemetry::plot_lf, 0.27f, 0.54f, ">LF=0.540<"},
        {telemetry::plot_f, 0.18f, 0.36f, ">F=0.360<"},
        {telemetry::plot_rf, 0.09f, 0.18f, ">RF=0.180<"},
        {telemetry::plot_r, 0.02f, 0.04f, ">R=0.040<"},
        {telemetry::plot_yaw, 3.4415926, 4.1415926, ">Yaw=4.142<"},
    };
    QCOMPARE(std::size(expected), telemetry::plot_channel_count);
    w.ros_get_odom(odometry(centre(0), centre(0), 0.3));
    w.ros_get_laser(scan(360));
    w.plot_update();
    w.ros_get_odom(odometry(centre(0), centre(1), 1.0));
    sensor_msgs::msg::LaserScan wider = scan(360);
    for (std::size_t i = 0; i < wider.ranges.size(); ++i) wider.ranges[i] = float(i) / 500.0f;
    w.ros_get_laser(wider);
    w.plot_update();
    QCOMPARE(w.robot_link->dropped_total(), 0u);
    const QString readout = QString::fromStdString(w.live_plots.readout(49));
    for (std::size_t c = 0; c < telemetry::plot_channel_count; ++c) {
        const auto row = std::find_if(std::begin(expected), std::end(expected),
                                      [c](const Expected& e) { return e.channel == c; });
        QVERIFY2(row != std::end(expected), telemetry::plot_channels[c].name);
        const telemetry::PlotHistory& history = w.live_plots.history(c);
        const char* name = telemetry::plot_channels[c].name;
        QVERIFY2(std::abs(history[48] - row->first) < 1e-9, name);
        QVERIFY2(std::abs(history[49] - row->second) < 1e-9, name);
        QCOMPARE(w.live_plots.curve(c)->data()->at(49)->value, history[49]);
        QVERIFY2(readout.contains(row->readout), qPrintable(readout));
    }
}

namespace {
// Counts the paint events of one widget.
class PaintCount : public QObject {
public:
    explicit PaintCount(QWidget* widget) { widget->installEventFilter(this); }
    int paints = 0;
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint) ++paints;
        return false;
    }
};
}  // namespace

// While the clock runs, each step of the plots is shown by the clock's next tick; none is lost,
// a tick without a step repaints no plot, and Stop shows the step that waits. A step is drawn
// by the repaint that shows it, with no replot of its own.
void SimLinkWindowTest::plot_steps_while_the_clock_runs() {
    StationFixture f;
    SimLinkSetup sim(f, 79);
    Mydemo& w = f.start();
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QSignalSpy replots(w.plotview, &QCustomPlot::afterReplot);
    PaintCount plot(w.plotview);
    QTest::qWait(100);
    replots.clear();
    plot.paints = 0;
    auto step = [&](double value) {
        w.plot_current_l = value;
        w.plot_update();
    };
    step(1);
    QTRY_COMPARE_WITH_TIMEOUT(plot.paints, 1, 5000);

    w.timer_timer->start();
    for (int n = 2; n <= 4; ++n) {
        step(n);
        QVERIFY(w.live_plots.step_waits());
        QTRY_COMPARE_WITH_TIMEOUT(plot.paints, n, 5000);
        QVERIFY(!w.live_plots.step_waits());
        QCOMPARE(w.plot_plotdataitem_l->data()->at(49)->value, double(n));
    }
    QTest::qWait(100);
    QCOMPARE(plot.paints, 4);  // a tick without a new step repaints no plot
    step(5);                   // waits for a tick that Stop takes away
    w.timer_stop();
    QTRY_COMPARE_WITH_TIMEOUT(plot.paints, 5, 5000);
    step(6);
    QTRY_COMPARE_WITH_TIMEOUT(plot.paints, 6, 5000);
    QCOMPARE(replots.count(), 0);
}

void SimLinkWindowTest::plot_readout_and_switches() {
    StationFixture f;
    SimLinkSetup sim(f, 78);
    Mydemo& w = f.start();
    for (int n = 0; n < 50; ++n) {
        w.plot_current_l = n;
        w.plot_current_lf = 0.5 * n;
        w.plot_current_f = n == 12 ? inf : 0.0;
        w.plot_current_rf = -n;
        w.plot_current_r = 1.5;
        w.plot_current_yaw = 0.0001 * n;
        w.plot_update();
    }
    w.plotview->replot();
    QCPAxis* x_axis = w.plot_viewbox->axis(QCPAxis::atBottom);
    x_axis->setRange(0, 50);  // a known mapping
    w.plotview->replot();
    auto move_to = [&](double x) { w.plot_vline_callback(QPointF(x_axis->coordToPixel(x), 5)); };
    auto piece = [](const char* head, const char* value) {
        return QString("<span style='font-size: 10pt;%1=%2</span>").arg(head, value);
    };
    const QString l12 = piece(" color: rgb(255, 0, 0)'>L", "12.000");
    const QString lf12 = piece(" color: rgb(255, 135, 80)'>LF", "6.000");
    const QString f12 = piece("color: rgb(255, 255, 0)'>F", "inf");
    const QString rf12 = piece("color: rgb(0, 255, 0)'>RF", "-12.000");
    const QString r12 = piece("color: rgb(0, 255, 255)'>R", "1.500");
    const QString yaw12 = piece("color: rgb(200, 80, 255)'>Yaw", "0.001");

    move_to(12.6);
    QCOMPARE(w.plot_labelitem->text(), QStringList({l12, lf12, f12, rf12, r12, yaw12}).join(' '));
    QVERIFY(std::abs(w.plot_vline->point1->coords().x() - 12.6) < 1e-6);
    QCOMPARE(w.plot_vline->point2->coords().x(), w.plot_vline->point1->coords().x());
    const QString at12 = w.plot_labelitem->text();
    // Out of 1..49: nothing changes.
    for (double x : {0.7, 50.2, -3.0}) {
        move_to(x);
        QCOMPARE(w.plot_labelitem->text(), at12);
    }
    move_to(49.7);
    QVERIFY(w.plot_labelitem->text().contains(">L=49.000<"));
    move_to(1.3);
    QVERIFY(w.plot_labelitem->text().contains(">L=1.000<"));
    QVERIFY(std::abs(w.plot_vline->point1->coords().x() - 1.3) < 1e-6);

    // Only LF hidden: L and F two blanks apart; all hidden: five blanks.
    w.plot_cbox_lf->click();
    QVERIFY(!w.plot_plotdataitem_lf->visible());
    QVERIFY(w.plot_plotdataitem_l->visible());
    move_to(12.6);
    QCOMPARE(w.plot_labelitem->text(), QStringList({l12, "", f12, rf12, r12, yaw12}).join(' '));
    for (QCheckBox* box :
         {w.plot_cbox_l, w.plot_cbox_f, w.plot_cbox_rf, w.plot_cbox_r, w.plot_cbox_yaw})
        box->click();
    move_to(12.6);
    QCOMPARE(w.plot_labelitem->text(), QString(5, ' '));
    w.plot_cbox_yaw->click();
    move_to(12.6);
    QCOMPARE(w.plot_labelitem->text(), QString(5, ' ') + yaw12);
    QVERIFY(w.plot_plotdataitem_yaw->visible() && !w.plot_plotdataitem_f->visible());

    // A mouse movement over the plot widget reads out too (sent to the widget: the pointer
    // of the shared test display may stand over another window).
    const QPointF over(x_axis->coordToPixel(30.5), 10);
    QMouseEvent move(QEvent::MouseMove, over, w.plotview->mapToGlobal(over), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(w.plotview, &move);
    QVERIFY(w.plot_labelitem->text().contains(">Yaw=0.003<"));
    w.plotview->replot();
    save_screenshot("sim_link_plot_readout", &w);
}

// The read-out label draws its text once into a picture and then copies it: the copy gives the
// pixels that drawing the text there gives (an export draws it directly), wherever the text's
// place falls between pixels, and a new text is drawn anew.
void SimLinkWindowTest::plot_label_copies_the_pixels_of_its_text() {
    struct Label : PlotLabelItem {
        using PlotLabelItem::draw;
        using PlotLabelItem::PlotLabelItem;
    };
    QCustomPlot plot;
    Label label(&plot,
                QString::fromStdString(telemetry::readout_text(
                    {0.123, 1.5, inf, 0.25, 2.0, 4.712}, {true, true, true, true, false, true})));
    const auto drawn = [&](bool direct) {
        QImage image(640, 48, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QCPPainter painter(&image);
        painter.setMode(QCPPainter::pmNoCaching, direct);
        label.draw(&painter);
        return image;
    };
    for (const QString& text : {label.text(), QString("<span style='font-size:12pt'>x=7</span>")}) {
        label.setText(text);
        for (const QRect& cell :
             {QRect(0, 0, 620, 30), QRect(3, 1, 611, 27), QRect(1, 2, 301, 25)}) {
            label.setOuterRect(cell);
            const QImage direct = drawn(true);
            QVERIFY(direct != QImage(direct.size(), direct.format()));  // something was drawn
            QCOMPARE(drawn(false), direct);                             // the picture made
            QCOMPARE(drawn(false), direct);                             // and copied
        }
    }
}

// Drawn straight onto the window, the plot shows pixel for pixel what the plotting widget's own
// pictures show: at the start, with curves that cross and leave the view, with the read-out
// and the cursor line, a hidden curve and a zoomed view.
void SimLinkWindowTest::plot_drawn_directly_shows_the_same_pixels() {
    StationFixture f;
    SimLinkSetup sim(f, 80);
    Mydemo& w = f.start();
    QCPAxis* x_axis = w.plot_viewbox->axis(QCPAxis::atBottom);
    const auto states = std::vector<std::pair<const char*, std::function<void()>>>{
        {"start", [] {}},
        {"curves",
         [&] {
             for (int n = 0; n < 50; ++n) {
                 w.plot_current_l = 0.1 + 0.02 * (n % 7);
                 w.plot_current_lf = 0.3 - 0.01 * n;
                 w.plot_current_f = n == 20 ? inf : 0.05 * n;
                 w.plot_current_rf = 0.2 * std::sin(0.3 * n);
                 w.plot_current_r = 0.15;
                 w.plot_current_yaw = 0.06 * n;
                 w.plot_update();
             }
         }},
        {"readout",
         [&] {
             w.plot_vline_callback(QPointF(x_axis->coordToPixel(23.4), 5));
             QVERIFY(w.plot_labelitem->text().contains("L="));
         }},
        {"hidden", [&] { w.plot_cbox_f->setChecked(false); }},
        {"zoomed", [&] { x_axis->setRange(10, 30); }},
    };
    for (const auto& [name, change] : states) {
        change();
        w.plotview->replot();
        const QImage direct = w.plotview->grab().toImage();
        delete station::paint_plot_directly(w.plotview);  // the widget's own painting
        const QImage own = w.plotview->grab().toImage();
        station::paint_plot_directly(w.plotview);
        QVERIFY2(!own.isNull() && own.size() == w.plotview->size(), name);
        QVERIFY2(direct == own, name);
    }
}

void SimLinkWindowTest::plot_clicks() {
    StationFixture f;
    SimLinkSetup sim(f, 79);
    Mydemo& w = f.start();
    w.plot_current_f = 2.0;
    w.plot_update();
    w.plotview->replot();
    QCPAxis* x_axis = w.plot_viewbox->axis(QCPAxis::atBottom);
    QCPAxis* y_axis = w.plot_viewbox->axis(QCPAxis::atLeft);
    QVERIFY(w.plot_viewbox->follows_items());
    const QPoint inside = w.plot_viewbox->rect().center();
    x_axis->setRange(10, 20);
    QTest::mouseClick(w.plotview, Qt::LeftButton, {}, inside);
    QTest::mouseClick(w.plotview, Qt::MiddleButton, {}, inside);
    QCOMPARE(x_axis->range(), QCPRange(10, 20));
    QTest::mouseClick(w.plotview, Qt::RightButton, {}, inside);
    QCOMPARE(x_axis->range(), QCPRange(0, 50));
    const QCPRange fitted = y_axis->range();  // 0 to 2 with a margin
    QVERIFY2(fitted.lower < 0 && fitted.upper > 2 && fitted.size() < 2.5,
             qPrintable(QString("%1 %2").arg(fitted.lower).arg(fitted.upper)));
    QVERIFY(!w.plot_viewbox->follows_items());
    // Set by the right-click, the view stays while the curves move on.
    w.plot_current_f = 5.0;
    w.plot_update();
    QCOMPARE(y_axis->range(), fitted);
    QVERIFY(!QApplication::activePopupWidget());  // no context menu
}

// Pixels of the plot's area in the colour of a curve, also where an antialiased line
// blends it with the black background.
int pixels_of(const QImage& picture, const QRect& area, const QColor& colour) {
    const int top = std::max({colour.red(), colour.green(), colour.blue()});
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor c = picture.pixelColor(x, y);
            const double share = std::max({c.red(), c.green(), c.blue()}) / double(top);
            if (share < 0.3) continue;
            if (std::abs(c.red() - share * colour.red()) +
                    std::abs(c.green() - share * colour.green()) +
                    std::abs(c.blue() - share * colour.blue()) <
                40)
                ++count;
        }
    return count;
}

// The lowest and the highest curve are drawn inside the plot, by the automatic fit and by
// the right-click fit, also when every curve is flat.
void SimLinkWindowTest::plot_fit_shows_every_curve() {
    StationFixture f;
    SimLinkSetup sim(f, 91);
    Mydemo& w = f.start();
    const QColor left(255, 0, 0), front(255, 255, 0), yaw(200, 80, 255);
    // A curve drawn across the plot leaves a pixel in most columns; a hidden one none.
    auto check = [&](const char* what, const QList<QColor>& shown, const QList<QColor>& hidden) {
        w.plotview->replot();
        const QImage picture = w.plotview->grab().toImage();
        const QRect area = w.plot_viewbox->rect();
        save_screenshot(QString("sim_link_plot_%1").arg(what), w.plotview);
        for (const QColor& c : shown)
            QVERIFY2(pixels_of(picture, area, c) >= area.width() / 2,
                     qPrintable(QString("%1: %2 has %3 pixels in %4")
                                    .arg(what, c.name())
                                    .arg(pixels_of(picture, area, c))
                                    .arg(area.width())));
        for (const QColor& c : hidden) QCOMPARE(pixels_of(picture, area, c), 0);
    };
    // The side beam is the lowest curve, the yaw the highest.
    w.plot_current_l = 0.12;
    w.plot_current_lf = 0.3;
    w.plot_current_f = 0.8;
    w.plot_current_rf = 0.3;
    w.plot_current_r = 0.2;
    w.plot_current_yaw = 4.712;
    for (int i = 0; i < 50; ++i) w.plot_update();
    check("auto", {left, front, yaw}, {});
    w.plot_viewbox->axis(QCPAxis::atLeft)->setRange(0.12, 0.5);
    QTest::mouseClick(w.plotview, Qt::RightButton, {}, w.plot_viewbox->rect().center());
    check("right_click", {left, front, yaw}, {});

    // One curve left, flat at one value: the fit puts it inside, not on an edge.
    for (QCheckBox* box :
         {w.plot_cbox_l, w.plot_cbox_lf, w.plot_cbox_f, w.plot_cbox_rf, w.plot_cbox_r})
        box->setChecked(false);
    QTest::mouseClick(w.plotview, Qt::RightButton, {}, w.plot_viewbox->rect().center());
    check("flat", {yaw}, {left, front});
}

void SimLinkWindowTest::respawn_and_clean_up() {
    StationFixture f;
    SimLinkSetup sim(f, 80);
    install_fake_gz(f);
    qputenv("FAKE_GZ_SECONDS", "60");
    Mydemo& w = f.start();
    QSignalSpy resets(w.timer_btn_reset, &QPushButton::clicked);
    w.arena_btn->click();
    QVERIFY(!w.arena_btn->isEnabled() && w.groupBox->isEnabled() && w.menu_9->isEnabled());
    QCOMPARE(w.process_gazebo_world->program(), stand_in("gzserver"));
    QCOMPARE(w.process_gazebo_world->arguments(),
             QStringList({"--verbose", "-s", "libgazebo_ros_init.so", "-s",
                          "libgazebo_ros_factory.so", "world/primary.world"}));
    // The spawn command runs (and sleeps) on the command thread.
    QTRY_COMPARE_WITH_TIMEOUT(lines_of(f, "gz.log").size(), 1, 20000);
    QCOMPARE(lines_of(f, "gz.log")[0],
             QString("model -m ZLN_Robot -f models/micromouse.urdf -x -1.35 -y -1.35 -Y 1.5708"));
    QVERIFY(w.thread_gazebo_temp->isRunning());
    QVERIFY(!w.thread_ros->isRunning());

    // A respawn ends the spawn command; the ROS start follows its end.
    w.arena_sbox_x->setValue(0);
    w.arena_sbox_y->setValue(1);
    w.arena_sbox_Y->setValue(-0.5);
    w.arena_btn_reset_position->click();
    QVERIFY(!w.arena_btn_reset_position->isEnabled());
    QTRY_VERIFY_WITH_TIMEOUT(w.thread_ros->isRunning(), 20000);
    QVERIFY(w.plot_timer->isActive());
    QTRY_COMPARE_WITH_TIMEOUT(lines_of(f, "gz.log").size(), 2, 20000);
    QCOMPARE(lines_of(f, "gz.log")[1], QString("model -m ZLN_Robot -d"));
    w.arena_sbox_x->setValue(1);  // step two reads the boxes when it runs
    QTRY_COMPARE_WITH_TIMEOUT(lines_of(f, "gz.log").size(), 3, 20000);
    QCOMPARE(lines_of(f, "gz.log")[2],
             QString("model -m ZLN_Robot -f models/micromouse.urdf -x 1.0 -y 1.0 -Y -0.5"));
    QVERIFY(!w.arena_btn_reset_position->isEnabled());
    QTRY_VERIFY_WITH_TIMEOUT(w.arena_btn_reset_position->isEnabled(), 20000);

    // The world reset waits for its command.
    qputenv("FAKE_GZ_SECONDS", "0");
    w.arena_btn_reset_gazebo->click();
    QCOMPARE(lines_of(f, "gz.log").last(), QString("world -r"));

    // The overhead camera viewer follows a headless start; then the clean-up.
    QTRY_VERIFY_WITH_TIMEOUT(w.process_gazebo_camera_world->state() == QProcess::Running, 20000);
    w.view_action_first->trigger();
    QVERIFY2(w.process_gazebo_camera_urdf->waitForStarted(10000),
             qPrintable(w.process_gazebo_camera_urdf->program() +
                        " did not start: " + w.process_gazebo_camera_urdf->errorString()));
    w.arena_btn_reset_bg->click();
    QCOMPARE(resets.count(), 1);
    QVERIFY(w.arena_btn->isEnabled() && !w.groupBox->isEnabled() && !w.menu_9->isEnabled());
    QVERIFY(!w.timer_btn_reset->isEnabled());
    QTRY_VERIFY_WITH_TIMEOUT(!w.thread_clear->isRunning(), 30000);
    const QStringList kills = f.log_lines();
    QCOMPARE(kills.size(), 6);
    QCOMPARE(kills[0], QString("killall\t-9\tgzserver"));
    QCOMPARE(kills[1], QString("killall\t-9\tgzclient"));
    QVERIFY(kills[2].startsWith("pkill\t-9\t-f\t") && kills[2].contains("contest"));
    QVERIFY(kills[3].startsWith("pkill\t-9\t-f\t") && kills[3].contains("debug"));
    QCOMPARE(kills[4], QString("pkill\t-9\t-f\t^([^ ]*/)?robotcam_node( |$)"));
    QCOMPARE(kills[5], QString("pkill\t-9\t-f\t^([^ ]*/)?overheadcam_node( |$)"));
    for (QProcess* p : {w.process_gazebo_world.get(), w.process_gazebo_camera_world.get(),
                        w.process_gazebo_camera_urdf.get()})
        QTRY_COMPARE_WITH_TIMEOUT(p->state(), QProcess::NotRunning, 20000);
    // The spin thread and the plots go on.
    QVERIFY(w.thread_ros->isRunning());
    QVERIFY(w.plot_timer->isActive());

    // Idle: the simulation group's buttons cannot be pressed.
    w.arena_btn_reset_bg->click();
    QCOMPARE(f.log_lines().size(), 6);
    QCOMPARE(resets.count(), 1);
    qunsetenv("FAKE_GZ_SECONDS");
}

namespace {
// A level's robot model missing, as a start and a respawn meet it.
enum class ModelFault { empty_selector, no_entry, file_gone };
struct ModelGone {
    const char* name;
    ModelFault fault;
    QString level;
    QStringList says;  // in the notice
};
const QString gone_file = "关卡 \"primary\" 的机器人模型文件 \"models/micromouse.urdf\" 不存在";

// Puts the fault in place; the returned function takes it away again.
std::function<void()> break_model(StationFixture& f, Mydemo& w, const ModelGone& row) {
    switch (row.fault) {
        case ModelFault::empty_selector:
            w.arena_cbbox->clear();
            return [&w] { w.file_action_reloadconfig->trigger(); };
        case ModelFault::no_entry: {
            QByteArray config = f.original_config;
            f.write("config.ini",
                    config.replace(row.level.toUtf8() + " = models/micromouse.urdf\n", ""));
            w.file_action_reloadconfig->trigger();
            w.arena_cbbox->setCurrentText(row.level);
            return [&f, &w] {
                f.write("config.ini", f.original_config);
                w.file_action_reloadconfig->trigger();
            };
        }
        case ModelFault::file_gone:
            w.arena_cbbox->setCurrentText(row.level);
            QFile::rename(f.path("models/micromouse.urdf"), f.path("models/moved.urdf"));
            return [&f] {
                QFile::rename(f.path("models/moved.urdf"), f.path("models/micromouse.urdf"));
            };
    }
    return [] {};
}
}  // namespace

void SimLinkWindowTest::start_without_models() {
    StationFixture f;
    SimLinkSetup sim(f, 81);
    install_fake_gz(f);
    Mydemo& w = f.start();
    const auto idle = [&] {
        return w.arena_btn->isEnabled() && w.arena_cbbox->isEnabled() && !w.groupBox->isEnabled();
    };
    // A start without the level's robot model: nothing starts, it is said (naming the level
    // and the file), and the window is idle again; the respawn the same: nothing is deleted,
    // and it can be pressed again at once.
    const ModelGone at_start[] = {
        {"an empty level selector", ModelFault::empty_selector, "", {"没有启动仿真器"}},
        {"no [robot] entry", ModelFault::no_entry, "junior", {"\"junior\"", "[robot]"}},
        {"the file gone from disk",
         ModelFault::file_gone,
         "primary",
         {"没有启动仿真器", gone_file}},
    };
    const ModelGone at_respawn[] = {
        {"no [robot] entry", ModelFault::no_entry, "primary", {"仍在原处", "\"primary\""}},
        {"the file gone from disk", ModelFault::file_gone, "primary", {"仍在原处", gone_file}},
    };
    for (const ModelGone& row : at_start) {
        const auto undo = break_model(f, w, row);
        const std::size_t said = f.notices.size();
        w.arena_btn->click();
        QVERIFY2(idle(), row.name);
        QVERIFY2(w.process_gazebo_world->program().isEmpty(), row.name);
        QCOMPARE(f.notices.size(), said + 1);
        QCOMPARE(f.notices.back().title, QString("仿真启动失败"));
        for (const QString& part : row.says)
            QVERIFY2(f.notices.back().text.contains(part), qPrintable(f.notices.back().text));
        undo();
    }
    QCOMPARE(f.log_lines().size(), 0);  // no clean-up was needed

    // The robot model gone between the start and the spawn step: no spawn, no ROS start.
    StderrCapture errors;
    w.arena_cbbox->setCurrentText("primary");
    w.arena_btn->click();
    QCOMPARE(w.process_gazebo_world->program(), stand_in("gzserver"));
    QByteArray config = f.original_config;
    f.write("config.ini", config.replace("primary = models/micromouse.urdf\n", ""));
    w.file_action_reloadconfig->trigger();
    QTRY_VERIFY_WITH_TIMEOUT(errors.text().contains("gazebo_urdf_start: "), 30000);
    QVERIFY(lines_of(f, "gz.log").isEmpty());
    QVERIFY(!w.thread_gazebo_temp->isRunning());
    QVERIFY(!w.thread_ros->isRunning());
    QVERIFY(!idle());
    f.write("config.ini", f.original_config);
    w.file_action_reloadconfig->trigger();

    for (const ModelGone& row : at_respawn) {
        const auto undo = break_model(f, w, row);
        const std::size_t said = f.notices.size();
        w.arena_btn_reset_position->click();
        QVERIFY2(w.arena_btn_reset_position->isEnabled(), row.name);
        QCOMPARE(f.notices.size(), said + 1);
        QCOMPARE(f.notices.back().title, QString("重设机器人失败"));
        for (const QString& part : row.says)
            QVERIFY2(f.notices.back().text.contains(part), qPrintable(f.notices.back().text));
        QTest::qWait(1500);  // past the time of step two
        QVERIFY2(lines_of(f, "gz.log").isEmpty(), row.name);
        QVERIFY2(w.arena_btn_reset_position->isEnabled(), row.name);
        undo();
    }
    // With the model back the same button respawns the robot.
    w.arena_btn_reset_position->click();
    QVERIFY(!w.arena_btn_reset_position->isEnabled());
    QTRY_COMPARE_WITH_TIMEOUT(lines_of(f, "gz.log").size(), 2, 30000);
    QCOMPARE(lines_of(f, "gz.log"),
             QStringList({"model -m ZLN_Robot -d",
                          "model -m ZLN_Robot -f models/micromouse.urdf -x -1.35 -y -1.35 -Y "
                          "1.5708"}));
    QTRY_VERIFY_WITH_TIMEOUT(w.arena_btn_reset_position->isEnabled(), 30000);
    // Closing the window in the running state presses the clean-up button.
    w.close();
    QVERIFY(w.arena_btn->isEnabled());
    QTRY_COMPARE_WITH_TIMEOUT(f.log_lines().size(), 6, 30000);
    QTRY_COMPARE_WITH_TIMEOUT(w.process_gazebo_world->state(), QProcess::NotRunning, 30000);
}

// A level whose world file is gone is said when the user chooses it in the level selector,
// before any start; choosing a level whose file is there says nothing.
void SimLinkWindowTest::level_without_its_world() {
    StationFixture f;
    SimLinkSetup sim(f, 95);
    QVERIFY(QFile::remove(f.path("world/senior.world")));
    Mydemo& w = f.start();
    QCOMPARE(f.notices.size(), std::size_t(0));
    w.arena_cbbox->setFocus();
    QTest::keyClick(w.arena_cbbox, Qt::Key_Down);  // junior
    QCOMPARE(w.arena_cbbox->currentText(), QString("junior"));
    QCOMPARE(f.notices.size(), std::size_t(0));
    QTest::keyClick(w.arena_cbbox, Qt::Key_Down);  // senior
    QCOMPARE(w.arena_cbbox->currentText(), QString("senior"));
    QCOMPARE(f.notices.size(), std::size_t(1));
    QCOMPARE(f.notices[0].title, QString("关卡世界文件不存在"));
    QVERIFY2(
        f.notices[0].text.contains("关卡 \"senior\" 的世界文件 \"world/senior.world\" 不存在") &&
            f.notices[0].text.contains("迷宫模型更改") && f.notices[0].text.contains("启动仿真"),
        qPrintable(f.notices[0].text));
    QTest::keyClick(w.arena_cbbox, Qt::Key_Down);  // college
    QCOMPARE(f.notices.size(), std::size_t(1));
    QVERIFY(w.process_gazebo_world->program().isEmpty());  // nothing started
}

// The drops that standard error counts on a topic.
int reported_drops(const QString& err, const QString& topic) {
    int sum = 0;
    const QRegularExpression line("dropped ([0-9]+) unusable messages? on " + topic + " ");
    for (auto it = line.globalMatch(err); it.hasNext();) sum += it.next().captured(1).toInt();
    return sum;
}

// A burst of unusable scans: its first drop is said at once; the count held back follows on
// the window's timer once the burst is over, and at the station's end.
void SimLinkWindowTest::drops_counted_whole_on_standard_error() {
    StderrCapture errors;
    StationFixture f;
    SimLinkSetup sim(f, 96);
    Mydemo& w = f.start();
    for (int i = 0; i < 2354; ++i) w.ros_get_laser(scan(100));
    QVERIFY(errors.text().contains("dropped 1 unusable message on /scan (the last: "));
    QTRY_COMPARE_WITH_TIMEOUT(reported_drops(errors.text(), "/scan"), 2354, 10000);
    QTRY_VERIFY_WITH_TIMEOUT(drops_label(w)->text().contains("2354"), 5000);
    for (int i = 0; i < 20; ++i) w.ros_get_odom(odometry(nan_value, 0.0));
    f.stop();  // at once: what the odometry's burst held back is written at the end
    QCOMPARE(reported_drops(errors.text(), "/odom"), 20);
    QCOMPARE(reported_drops(errors.text(), "/scan"), 2354);
}

QTEST_MAIN(SimLinkWindowTest)
#include "sim_link_window_test.moc"
