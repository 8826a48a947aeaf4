// Measures the simulator under the station's load: the robot driving, the laser and both
// cameras subscribed. Prints the real-time factor, the server's CPU use and the message
// rates; it asserts nothing about them.
//   bench_sim [SECONDS]   (default 10)

#include "sim_process.h"
#include "world_fixture.h"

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
    const double seconds = argc > 1 ? std::atof(argv[1]) : 10;
    const char* src = std::getenv("ARENA_SOURCE_DIR");
    const std::string world = std::string(src ? src : ".") + "/world/primary.world";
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
    std::atomic<int> odoms{0}, scans{0}, tops{0}, aheads{0};
    auto s1 = node->create_subscription<nav_msgs::msg::Odometry>(
        "/odom", 10, [&](const nav_msgs::msg::Odometry&) { ++odoms; });
    auto s2 = node->create_subscription<sensor_msgs::msg::LaserScan>(
        "/scan", 10, [&](const sensor_msgs::msg::LaserScan&) { ++scans; });
    auto s3 = node->create_subscription<sensor_msgs::msg::Image>(
        "/camera_world/image_raw", 10, [&](const sensor_msgs::msg::Image&) { ++tops; });
    auto s4 = node->create_subscription<sensor_msgs::msg::Image>(
        "/camera_urdf/image_raw", 10, [&](const sensor_msgs::msg::Image&) { ++aheads; });
    auto cmd = node->create_publisher<geometry_msgs::msg::Twist>("/cmd_vel", 10);
    std::thread spinner([node] { rosdds::spin(node); });
    cmd->wait_for_subscriptions(1, std::chrono::seconds(20));
    geometry_msgs::msg::Twist t;
    t.linear.x = 0.3;
    t.angular.z = 1.0;  // circles in the start area, meeting walls now and then
    cmd->publish(t);
    // Warm up until every stream flows, then measure.
    const auto warm_end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while ((tops == 0 || aheads == 0 || scans == 0) &&
           std::chrono::steady_clock::now() < warm_end) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    const pid_t pid = server.process().pid();
    auto s_begin = stats(server.port());
    const double cpu_begin = cpu_seconds(pid);
    const int o0 = odoms, c0 = scans, t0 = tops, a0 = aheads;
    const auto begin = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    const double wall =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    const double cpu = cpu_seconds(pid) - cpu_begin;
    auto s_end = stats(server.port());
    const double sim = s_end["sim_time"] - s_begin["sim_time"];
    std::printf(
        "simulator benchmark over %.1f s of wall clock (world/primary.world, robot driving,\n"
        "laser and both cameras subscribed):\n",
        wall);
    std::printf("  real-time factor      %.3f (simulated %.2f s)\n", sim / wall, sim);
    std::printf("  gzserver CPU          %.1f %% of one core\n", 100 * cpu / wall);
    std::printf("  /odom                 %.1f Hz\n", (odoms - o0) / wall);
    std::printf("  /scan                 %.1f Hz\n", (scans - c0) / wall);
    std::printf("  /camera_world (1000x1000)  %.1f Hz\n", (tops - t0) / wall);
    std::printf("  /camera_urdf (320x240)     %.1f Hz\n", (aheads - a0) / wall);
    rosdds::shutdown();
    spinner.join();
    return 0;
}
