// The simulator's ROS 2 topics, as the station and the camera viewers see them: odometry at
// the spawn pose, the laser beams, driving into a wall, respawn, reset and the pictures.

#include "sim_process.h"
#include "world_fixture.h"

#include <rosdds/image.h>
#include <rosdds/rosdds.h>

#include <gtest/gtest.h>
#include <opencv2/imgcodecs.hpp>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <thread>

using namespace simtest;
using namespace std::chrono_literals;

namespace {

// Latest messages of the robot's topics, received on a spin thread.
class Listener {
public:
    // Every subscription callback below runs on the spin thread and keeps only the latest message,
    // so `mutex_` guards each field that `wait()` and the tests read. The counters tell the tests
    // whether anything has arrived yet. The node pointer is copied into the spin thread's lambda,
    // so that thread holds its own reference to the node.
    explicit Listener(int domain, bool pictures) {
        rosdds::init(domain);
        node_ = std::make_shared<rosdds::Node>("sim_test");
        odom_sub_ = node_->create_subscription<nav_msgs::msg::Odometry>(
            "/odom", 10, [this](const nav_msgs::msg::Odometry& m) {
                // The callback replaces the stored message and bumps the counter in one locked
                // step, so a test never sees a count without its message.
                std::lock_guard<std::mutex> lock(mutex_);
                odom_ = m;
                ++odoms_;
            });
        scan_sub_ = node_->create_subscription<sensor_msgs::msg::LaserScan>(
            "/scan", 10, [this](const sensor_msgs::msg::LaserScan& m) {
                std::lock_guard<std::mutex> lock(mutex_);
                scan_ = m;
                ++scans_;
            });
        if (pictures) {
            // The topic literals have static storage, so capturing the `const char*` by value is
            // enough. `images_` gets one entry per topic, and its size reaches 2 only once both
            // cameras have delivered a picture.
            for (const char* topic : {"/camera_world/image_raw", "/camera_urdf/image_raw"}) {
                image_subs_.push_back(node_->create_subscription<sensor_msgs::msg::Image>(
                    topic, 10, [this, topic](const sensor_msgs::msg::Image& m) {
                        std::lock_guard<std::mutex> lock(mutex_);
                        images_[topic] = m;
                    }));
            }
        }
        cmd_ = node_->create_publisher<geometry_msgs::msg::Twist>("/cmd_vel", 10);
        spinner_ = std::thread([node = node_] { rosdds::spin(node); });
    }
    ~Listener() {
        // Shutdown comes before the join, because the join waits for the thread that runs
        // `rosdds::spin` to end.
        rosdds::shutdown();
        spinner_.join();
    }

    // Waits until `test` holds for the latest messages (20 s at most).
    bool wait(const std::function<bool()>& test) {
        // `test` runs with `mutex_` held, so it can read the fields directly but must not lock
        // `mutex_` itself, which is not recursive. The loop polls every 5 ms and returns false
        // once the 20 s deadline passes.
        const auto end = std::chrono::steady_clock::now() + 20s;
        while (std::chrono::steady_clock::now() < end) {
            {
                std::lock_guard<std::mutex> lock(mutex_);
                if (test()) return true;
            }
            std::this_thread::sleep_for(5ms);
        }
        return false;
    }

    void drive(double v, double w) {
        geometry_msgs::msg::Twist t;
        t.linear.x = v;
        t.angular.z = w;
        // The publisher waits up to 20 s for at least one subscriber, so the single Twist is not
        // lost. On failure the fatal assertion returns from `drive` only, without publishing.
        ASSERT_TRUE(cmd_->wait_for_subscriptions(1, 20s));
        cmd_->publish(t);
    }

    // These accessors read `odom_` without locking, so callers must hold `mutex_`, either inside a
    // `wait` test or under their own lock_guard.
    double x() const { return odom_.pose.pose.position.x; }
    double y() const { return odom_.pose.pose.position.y; }
    double yaw() const {
        const auto& q = odom_.pose.pose.orientation;
        // Gives the heading about z from the quaternion. For example, q = (0, 0, sin π/4, cos π/4)
        // gives atan2(2·0.5, 1 − 2·0.5) = atan2(1, 0) = π/2.
        return std::atan2(2 * (q.w * q.z + q.x * q.y), 1 - 2 * (q.y * q.y + q.z * q.z));
    }

    std::mutex mutex_;
    nav_msgs::msg::Odometry odom_;
    sensor_msgs::msg::LaserScan scan_;
    std::map<std::string, sensor_msgs::msg::Image> images_;
    int odoms_ = 0, scans_ = 0;

private:
    rosdds::Node::SharedPtr node_;
    rosdds::Subscription<nav_msgs::msg::Odometry>::SharedPtr odom_sub_;
    rosdds::Subscription<sensor_msgs::msg::LaserScan>::SharedPtr scan_sub_;
    std::vector<rosdds::Subscription<sensor_msgs::msg::Image>::SharedPtr> image_subs_;
    rosdds::Publisher<geometry_msgs::msg::Twist>::SharedPtr cmd_;
    std::thread spinner_;
};

// Builds an open maze with an east wall on cell (0, 0) and a wall across the north of cell (0, 2),
// then returns the path of the written world file.
std::string corridor_world() {
    Grid grid = open_grid();
    add_wall(grid, 0, 0, 'E');
    add_wall(grid, 0, 2, 'N');
    return write_temp("corridor.world", world_text(grid));
}

// The default pose is the start cell centre with yaw 1.5708. The strings go to gz unchanged.
std::vector<std::string> spawn_args(const std::string& x = "-1.35", const std::string& y = "-1.35",
                                    const std::string& yaw = "1.5708") {
    return {"model", "-m", "ZLN_Robot", "-f", robot_model_path(), "-x", x, "-y", y, "-Y", yaw};
}

// A nonzero exit adds a non-fatal failure carrying the program's stderr, and the code is still
// returned for the caller's ASSERT_EQ.
int exit_of(const Finished& f) {
    if (f.exit_code != 0) ADD_FAILURE() << f.err;
    return f.exit_code;
}

// The flags are kept in one string and passed to `Server` as a single option.
const char* station_options = "--verbose -s libgazebo_ros_init.so -s libgazebo_ros_factory.so";

}  // namespace

TEST(Topics, SpawnAtTheStartGivesOdometryThereFacingNorthAndTheCellsWalls) {
    Server server(corridor_world(), {station_options});
    ASSERT_TRUE(server.ready()) << server.process().err();
    Listener bus(testsupport::test_domain(), false);
    ASSERT_EQ(exit_of(run(bin("gz"), spawn_args(), server.env())), 0);
    ASSERT_TRUE(bus.wait([&] { return bus.odoms_ > 0 && bus.scans_ > 0; }));
    // The lock is held until the test ends, so the spin thread's callbacks block while the checks
    // read one consistent odometry and scan.
    std::lock_guard<std::mutex> lock(bus.mutex_);
    EXPECT_NEAR(bus.x(), -1.35, 1e-9);
    EXPECT_NEAR(bus.y(), -1.35, 1e-9);
    EXPECT_NEAR(bus.yaw(), M_PI / 2, 1e-4);
    EXPECT_EQ(bus.odom_.header.frame_id, "odom");
    const auto& r = bus.scan_.ranges;
    ASSERT_EQ(r.size(), 360u);
    EXPECT_NEAR(r[180], 0.444, 2e-4);
    // At ±45° the side wall 0.084 m away is hit at 0.084/cos 45° = 0.084·√2 ≈ 0.1188 m. At 10° off
    // the side it is 0.084/cos 10° ≈ 0.0853 m.
    EXPECT_NEAR(r[90], 0.084 * std::sqrt(2.0), 2e-4);
    EXPECT_NEAR(r[270], 0.084 * std::sqrt(2.0), 2e-4);
    EXPECT_NEAR(r[20], 0.084 / std::cos(10 * M_PI / 180), 2e-4);
    EXPECT_NEAR(r[340], 0.084 / std::cos(10 * M_PI / 180), 2e-4);
}

TEST(Topics, DrivingIntoAWallStopsShortThenRespawnAndReset) {
    Server server(corridor_world(), {station_options});
    ASSERT_TRUE(server.ready()) << server.process().err();
    Listener bus(testsupport::test_domain(), false);
    ASSERT_EQ(exit_of(run(bin("gz"), spawn_args(), server.env())), 0);
    ASSERT_TRUE(bus.wait([&] { return bus.odoms_ > 0; }));
    bus.drive(0.5, 0);
    // It comes to rest against the wall across the north of cell (0, 2): face at y -0.906.
    ASSERT_TRUE(bus.wait([&] { return bus.y() > -1.0 && bus.odom_.twist.twist.linear.x == 0; }));
    std::this_thread::sleep_for(200ms);  // at rest: the latest scan is from there too
    {
        std::lock_guard<std::mutex> lock(bus.mutex_);
        EXPECT_LT(bus.y(), -0.906 - 0.05);  // the body stays clear of the wall
        EXPECT_GT(bus.y(), -0.906 - 0.06);
        EXPECT_NEAR(bus.odom_.twist.twist.linear.x, 0, 1e-9);
        // The front beam must equal the gap from the robot's centre to the wall face. For example,
        // y = −0.96 gives −0.906 + 0.96 = 0.054.
        EXPECT_NEAR(bus.scan_.ranges[180], -0.906 - bus.y(), 1e-3);
    }
    // World reset: back at the spawn pose and at rest.
    ASSERT_EQ(exit_of(run(bin("gz"), {"world", "-r"}, server.env())), 0);
    // This first waits for y to return to −1.35. The 300 ms sleep and the recheck then show the
    // robot stays there instead of passing through on the way.
    ASSERT_TRUE(bus.wait([&] { return std::abs(bus.y() + 1.35) < 1e-9; }));
    std::this_thread::sleep_for(300ms);
    {
        std::lock_guard<std::mutex> lock(bus.mutex_);
        EXPECT_NEAR(bus.y(), -1.35, 1e-9);
    }
    // The station's respawn: delete, then spawn at a pose of the pose boxes.
    ASSERT_EQ(exit_of(run(bin("gz"), {"model", "-m", "ZLN_Robot", "-d"}, server.env())), 0);
    // The new pose is one cell east (−1.35 + 0.18) facing yaw 0. The wait checks x because y is
    // the same as after the reset.
    ASSERT_EQ(exit_of(run(bin("gz"), spawn_args("-1.17", "-1.35", "0.0"), server.env())), 0);
    ASSERT_TRUE(bus.wait([&] { return std::abs(bus.x() + 1.17) < 1e-9; }));
    std::lock_guard<std::mutex> lock(bus.mutex_);
    EXPECT_NEAR(bus.yaw(), 0, 1e-9);
}

TEST(Topics, PicturesShowTheMazeFromAboveAndAhead) {
    Server server(corridor_world(), {station_options});
    ASSERT_TRUE(server.ready()) << server.process().err();
    Listener bus(testsupport::test_domain(), true);
    ASSERT_EQ(exit_of(run(bin("gz"), spawn_args(), server.env())), 0);
    // Both camera topics must have delivered at least once before any picture is read.
    ASSERT_TRUE(bus.wait([&] { return bus.images_.size() == 2; }));
    std::lock_guard<std::mutex> lock(bus.mutex_);
    // The pictures are converted to BGR, so channel 2 is red in the pixel checks below.
    const cv::Mat top = rosdds::image_to_bgr8(bus.images_["/camera_world/image_raw"]);
    const cv::Mat ahead = rosdds::image_to_bgr8(bus.images_["/camera_urdf/image_raw"]);
    EXPECT_EQ(bus.images_["/camera_world/image_raw"].encoding, "rgb8");
    // These are fatal checks, because the fixed pixel coordinates below would read out of range in
    // a smaller picture.
    ASSERT_EQ(top.cols, 1000);
    ASSERT_EQ(top.rows, 1000);
    ASSERT_EQ(ahead.cols, 320);
    ASSERT_EQ(ahead.rows, 240);
    if (const char* dir = std::getenv("ARENA_ARTIFACTS_DIR")) {
        cv::imwrite(std::string(dir) + "/sim_topic_overhead.png", top);
        cv::imwrite(std::string(dir) + "/sim_topic_first_person.png", ahead);
    }
    // The maze's outer walls show red along the picture's edges, the floor white inside.
    int red_rows = 0;
    // This samples the 16 rows 100, 150, …, 850. A row counts once any of columns 2 to 13 is
    // strongly red.
    for (int row = 100; row < 900; row += 50) {
        bool red = false;  // the west edge, about column 6
        for (int c = 2; c < 14; ++c) {
            const cv::Vec3b q = top.at<cv::Vec3b>(row, c);
            red = red || (q[2] > 180 && q[1] < 60 && q[0] < 60);
        }
        red_rows += red;
    }
    EXPECT_EQ(red_rows, 16);
    // This reads row 500, column 700, right of the centre and inside the maze floor.
    const cv::Vec3b floor = top.at<cv::Vec3b>(500, 700);
    EXPECT_GT(floor[0], 200);
    EXPECT_GT(floor[1], 200);
    EXPECT_GT(floor[2], 200);
}

TEST(Topics, TheStationsWorldFilesLoadAndTheStartCellReadsClosedAtTheSides) {
    const char* src = std::getenv("ARENA_SOURCE_DIR");
    ASSERT_NE(src, nullptr);
    for (const char* level : {"primary", "university"}) {
        // Each loop pass builds its own Server and Listener and destroys them at the end of the
        // pass. An ASSERT failure ends the whole test, not only that level.
        Server server(std::string(src) + "/world/" + level + ".world", {station_options});
        ASSERT_TRUE(server.ready()) << level << ": " << server.process().err();
        Listener bus(testsupport::test_domain(), false);
        ASSERT_EQ(exit_of(run(bin("gz"), spawn_args(), server.env())), 0);
        ASSERT_TRUE(bus.wait([&] { return bus.scans_ > 0; }));
        std::lock_guard<std::mutex> lock(bus.mutex_);
        // The start cell of a contest maze is closed to the west, south and east.
        EXPECT_LT(bus.scan_.ranges[20], 0.15) << level;
        EXPECT_LT(bus.scan_.ranges[340], 0.15) << level;
        EXPECT_GT(bus.scan_.ranges[180], 0.15) << level;
    }
}
