// Measures the simulator under the station's load: the robot driving with its laser and
// odometry subscribed, then with the overhead camera subscribed too. Prints the real-time
// factor, the server's CPU use and the message rates of both phases and the CPU ratio; it
// asserts nothing about them. The DDS domain is ROS_DOMAIN_ID.
//   bench_sim [SECONDS]   (default 10)

#include "sim_process.h"
#include "world_fixture.h"

#include <rosdds/image.h>
#include <rosdds/rosdds.h>

#include <httplib.h>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <thread>

using namespace simtest;

namespace {

// Reads /proc/<pid>/stat; the command name in field 2 is in parentheses and can hold spaces, so
// parsing starts two characters after the last ')', at field 3. Fields 14 and 15 are user and
// system time in clock ticks, and their sum over _SC_CLK_TCK gives CPU seconds.
double cpu_seconds(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(in, line);
    std::istringstream rest(line.substr(line.rfind(')') + 2));
    std::string field;
    unsigned long long utime = 0, stime = 0;
    for (int i = 3; i <= 15 && rest >> field; ++i) {
        if (i == 14) utime = std::stoull(field);
        if (i == 15) stime = std::stoull(field);
    }
    return static_cast<double>(utime + stime) / sysconf(_SC_CLK_TCK);
}

// Parses the /stats body as whitespace-separated key and number pairs; with no response the map is
// empty, and a later lookup of sim_time then yields 0.
std::map<std::string, double> stats(int port) {
    httplib::Client http("127.0.0.1", port);
    std::map<std::string, double> out;
    if (auto res = http.Get("/stats")) {
        std::istringstream in(res->body);
        std::string key;
        double v;
        while (in >> key >> v) out[key] = v;
    }
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    // std::atof yields 0 for text that is not a number, which makes each phase almost no time
    // long.
    const double seconds = argc > 1 ? std::atof(argv[1]) : 10;
    const char* src = std::getenv("ARENA_SOURCE_DIR");
    const std::string world = std::string(src ? src : ".") + "/world/primary.world";
    // The server gets the domain from rosdds::domain_id(), the same one this program's node joins
    // below.
    Server server(world, {"--verbose -s libgazebo_ros_init.so -s libgazebo_ros_factory.so"},
                  rosdds::domain_id());
    if (!server.ready()) {
        std::cerr << "bench_sim: gzserver did not start: " << server.process().err() << "\n";
        return 1;
    }
    const Finished spawned = run(bin("gz"),
                                 {"model", "-m", "ZLN_Robot", "-f", robot_model_path(), "-x",
                                  "-1.35", "-y", "-1.35", "-Y", "1.5708"},
                                 server.env());
    if (spawned.exit_code != 0) {
        std::cerr << "bench_sim: " << spawned.err;
        return 1;
    }
    rosdds::init(rosdds::domain_id());
    auto node = std::make_shared<rosdds::Node>("bench_sim");
    std::atomic<int> odoms{0}, scans{0}, tops{0};
    auto s1 = node->create_subscription<nav_msgs::msg::Odometry>(
        "/odom", 10, [&](const nav_msgs::msg::Odometry&) { ++odoms; });
    auto s2 = node->create_subscription<sensor_msgs::msg::LaserScan>(
        "/scan", 10, [&](const sensor_msgs::msg::LaserScan&) { ++scans; });
    auto cmd = node->create_publisher<geometry_msgs::msg::Twist>("/cmd_vel", 10);
    std::thread spinner([node] { rosdds::spin(node); });
    // Only one command is published, so it first waits up to 20 s for a subscriber on /cmd_vel;
    // the outcome of the wait is not checked.
    cmd->wait_for_subscriptions(1, std::chrono::seconds(20));
    geometry_msgs::msg::Twist t;
    t.linear.x = 0.3;
    t.angular.z = 1.0;  // circles in the start area, meeting walls now and then
    cmd->publish(t);
    const pid_t pid = server.process().pid();

    struct Phase {
        double wall = 0, cpu = 0, sim = 0;
        int odoms = 0, scans = 0, tops = 0;
    };
    // Each phase takes differences of the counters, the server's sim_time and its CPU seconds over
    // one sleep; for example 9.5 s of sim time over 10 s of wall clock gives a real-time factor of
    // 0.95.
    auto measure = [&] {
        auto s_begin = stats(server.port());
        const double cpu_begin = cpu_seconds(pid);
        const int o0 = odoms, c0 = scans, t0 = tops;
        const auto begin = std::chrono::steady_clock::now();
        std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
        Phase p;
        p.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
        p.cpu = cpu_seconds(pid) - cpu_begin;
        p.sim = stats(server.port())["sim_time"] - s_begin["sim_time"];
        p.odoms = odoms - o0;
        p.scans = scans - c0;
        p.tops = tops - t0;
        return p;
    };
    // Polls every 20 ms until the first message is counted or 20 s pass, and returns either way.
    auto wait_for = [](const std::atomic<int>& count) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (count == 0 && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    };

    // The reference first: the robot's laser and odometry only; then the overhead camera too.
    wait_for(scans);
    const Phase plain = measure();
    // Subscribing is what sets the camera phase apart, and tops stays 0 through the first phase
    // because nothing counts it yet.
    auto s3 = node->create_subscription<rosdds::ImageFrame>(
        "/camera_world/image_raw", 10, [&](const rosdds::ImageFrame&) { ++tops; });
    wait_for(tops);
    const Phase camera = measure();

    std::printf(
        "simulator benchmark, %.1f s of wall clock per phase (world/primary.world, robot\n"
        "driving; laser and odometry subscribed, then the overhead camera too):\n",
        seconds);
    std::printf("  %-28s %14s %14s\n", "", "no camera", "overhead camera");
    std::printf("  %-28s %14.3f %14.3f\n", "real-time factor", plain.sim / plain.wall,
                camera.sim / camera.wall);
    std::printf("  %-28s %12.1f %% %12.1f %%\n", "gzserver CPU (of one core)",
                100 * plain.cpu / plain.wall, 100 * camera.cpu / camera.wall);
    std::printf("  %-28s %14.1f %14.1f\n", "/odom Hz", plain.odoms / plain.wall,
                camera.odoms / camera.wall);
    std::printf("  %-28s %14.1f %14.1f\n", "/scan Hz", plain.scans / plain.wall,
                camera.scans / camera.wall);
    std::printf("  %-28s %14.1f %14.1f\n", "/camera_world Hz (1000x1000)", plain.tops / plain.wall,
                camera.tops / camera.wall);
    // With no CPU used in the first phase the ratio prints as 0 instead of dividing by zero.
    std::printf("  ratio camera / no camera CPU  %.2f\n",
                plain.cpu > 0 ? camera.cpu / plain.cpu : 0.0);
    rosdds::shutdown();
    spinner.join();
    return 0;
}
