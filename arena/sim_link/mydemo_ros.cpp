// ROS 2 link: the station's node, its subscriptions and publisher, the spin thread and the
// two sensor callbacks (which run on the spin thread and touch no widget).
#include <QMetaObject>

#include "common/guard.h"
#include "picture/picture.h"
#include "rosdds/image.h"
#include "telemetry/cell.h"
#include "telemetry/reading_checks.h"
#include "telemetry/robot_readings.h"
#include "window/mydemo.h"

void Mydemo::ros_init() {
    robot_link = std::make_unique<station::RobotLink>(centralwidget);
    ros_value_init();
    ros_node_init();
    ros_signal_init();
    ros_thread_init();
}

void Mydemo::ros_value_init() {
    pixmap_up = QPixmap(QStringLiteral("./statics/up.png"));
    pixmap_right = QPixmap(QStringLiteral("./statics/right.png"));
    pixmap_bottom = QPixmap(QStringLiteral("./statics/bottom.png"));
    pixmap_left = QPixmap(QStringLiteral("./statics/left.png"));
    mouse_label_walls->setPixmap(pixmap_up);
    // The cell log only grows and is cleared: an undo history of its lines would be kept too.
    mouse_plaintext_walls->setUndoRedoEnabled(false);
    mouse_label_lv->setText(config->get(QStringLiteral("threshold"), QStringLiteral("speed_x")));
    mouse_label_rv->setText(config->get(QStringLiteral("threshold"), QStringLiteral("speed_z")));
    mouse_cell.store(telemetry::start_cell);
    for (std::atomic<double>* v : {&plot_current_l, &plot_current_lf, &plot_current_f,
                                   &plot_current_rf, &plot_current_r, &plot_current_yaw})
        v->store(0.0);
    position_x = telemetry::start_pose_x;
    position_y = telemetry::start_pose_y;
    current_speed_x = 0.0;
    current_speed_z = 0.0;
    dir = 0;
    mouse_block.clear();
}

void Mydemo::ros_node_init() {
    rosdds::init();
    ros_node = std::make_shared<rosdds::Node>("Mynode");
    ros_subscription_laser = ros_node->create_subscription<sensor_msgs::msg::LaserScan>(
        "/scan", 10, [this](const sensor_msgs::msg::LaserScan& msg) { ros_get_laser(msg); });
    ros_subscription_odom = ros_node->create_subscription<nav_msgs::msg::Odometry>(
        "/odom", 10, [this](const nav_msgs::msg::Odometry& msg) { ros_get_odom(msg); });
    // Samples that do not hold a whole message count with the readings dropped.
    ros_subscription_laser->set_on_dropped_callback(
        [this](const std::string& reason) { robot_link->dropped("/scan", reason); });
    ros_subscription_odom->set_on_dropped_callback(
        [this](const std::string& reason) { robot_link->dropped("/odom", reason); });
    publisher = ros_node->create_publisher<std_msgs::msg::String>("/mycontrol", 10);
}

void Mydemo::ros_signal_init() {
    connect(this, &Mydemo::updatesignal, this, &Mydemo::ros_mouse_calculate, Qt::AutoConnection);
    connect(robot_link.get(), &station::RobotLink::wait_over, this, &Mydemo::ros_mouse_calculate);
}

void Mydemo::ros_thread_init() {
    thread_ros = std::make_unique<Thread_ros>();
    // The drops that a spin's end leaves held back are written then, on the spin thread.
    station::RobotLink* const link = robot_link.get();
    connect(
        thread_ros.get(), &QThread::finished, link, [link] { link->spin_ended(); },
        Qt::DirectConnection);
}

void Mydemo::ros_start() {
    thread_ros->setnode(ros_node);
    thread_ros->start();
    plot_timer->start();
}

void Mydemo::ros_spin() { rosdds::spin(ros_node); }

// Spin thread. A scan with too few ranges is dropped: nothing is stored.
void Mydemo::ros_get_laser(const sensor_msgs::msg::LaserScan& msg) {
    const std::string problem = telemetry::scan_problem(msg);
    if (!problem.empty()) return robot_link->dropped("/scan", problem);
    const telemetry::BeamRanges beams = telemetry::beam_ranges(msg);
    plot_current_l = beams.l;
    plot_current_lf = beams.lf;
    plot_current_f = beams.f;
    plot_current_rf = beams.rf;
    plot_current_r = beams.r;
    if (robot_link->scanned(telemetry::stamp_nanoseconds(msg.header.stamp), beams))
        emit updatesignal();
}

// Spin thread. A position that gives no cell (not a finite number, or too far out) is
// dropped with the rest of its message: nothing is stored. A cell entry is timed when the
// message came, by the contest clock (not by its stamp, nor by when the window handles it).
void Mydemo::ros_get_odom(const nav_msgs::msg::Odometry& msg) {
    const double received = timer_clock.now();
    const std::string problem = telemetry::odometry_problem(msg);
    if (!problem.empty()) return robot_link->dropped("/odom", problem);
    const telemetry::OdometryReading reading = telemetry::odometry_reading(msg);
    plot_current_yaw = reading.yaw;
    position_x = reading.x;
    position_y = reading.y;
    current_speed_x = reading.speed_x;
    current_speed_z = reading.speed_z;
    const telemetry::Cell cell = telemetry::cell_of(position_x, position_y);
    if (mouse_cell.change_to(cell)) {
        const telemetry::CellEntry entry = robot_link->entered(
            cell, reading.yaw, received, telemetry::stamp_nanoseconds(msg.header.stamp));
        // The entry's events go at once; its walls wait for a scan at the new pose.
        QMetaObject::invokeMethod(this, [this, entry] { ros_mouse_cell_entered(entry); });
        emit updatesignal();
    }
}

// Not subscribed. The picture goes to its window on the GUI thread.
void Mydemo::ros_get_image(const sensor_msgs::msg::Image& msg) {
    const cv::Mat picture = rosdds::image_to_bgr8(msg);
    QMetaObject::invokeMethod(this, [picture] {
        common::guard("ros_get_image", [&] {
            picture::imshow("img", picture);
            picture::waitKey(1);
        });
    });
}

void Mydemo::ros_get_image2(const sensor_msgs::msg::Image&) {}
