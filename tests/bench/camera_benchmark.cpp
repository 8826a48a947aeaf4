// The overhead camera viewer beside the floor of its transport: 1000x1000 rgb8 frames at
// 20 Hz on "/camera_world/image_raw", taken by the viewer program and by a raw Cyclone DDS
// reader (this program with --raw-take: take, return the loan, nothing else). Prints each
// one's CPU use and their ratio, from alternating rounds; it measures and does not judge.
//   bench_camera_path [SECONDS_PER_ROUND]   (default 5; 3 rounds)
// The DDS domain is ROS_DOMAIN_ID (default 15), the configuration CYCLONEDDS_URI.

#include <dds/dds.h>
#include <sensor_msgs.h>

#include <rosdds/rosdds.h>

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "bench_support.h"

namespace {

constexpr const char* kTopic = "/camera_world/image_raw";
constexpr int kSide = 1000;
constexpr double kRate = 20.0;

std::atomic<bool> stop{false};

// The floor: a reader of the same topic with the same QoS, taking each frame and returning it.
int raw_take(int domain) {
    signal(SIGTERM, [](int) { stop = true; });
    const dds_entity_t participant = dds_create_participant(domain, nullptr, nullptr);
    if (participant < 0) return 1;
    const dds_entity_t topic =
        dds_create_topic(participant, &sensor_msgs_msg_dds__Image__desc,
                         (std::string("rt") + kTopic).c_str(), nullptr, nullptr);
    dds_qos_t* qos = dds_create_qos();
    dds_qset_reliability(qos, DDS_RELIABILITY_RELIABLE, DDS_SECS(1));
    dds_qset_history(qos, DDS_HISTORY_KEEP_LAST, 10);
    const dds_entity_t reader = dds_create_reader(participant, topic, qos, nullptr);
    dds_delete_qos(qos);
    const dds_entity_t waitset = dds_create_waitset(participant);
    const dds_entity_t readable = dds_create_readcondition(reader, DDS_ANY_STATE);
    dds_waitset_attach(waitset, readable, reader);
    while (!stop) {
        dds_waitset_wait(waitset, nullptr, 0, DDS_MSECS(100));
        void* samples[1] = {nullptr};
        dds_sample_info_t info;
        while (dds_take(reader, samples, &info, 1, 1) > 0) dds_return_loan(reader, samples, 1);
    }
    dds_delete(participant);
    return 0;
}

std::string self_path() {
    char buf[4096];
    const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    return n > 0 ? std::string(buf, static_cast<std::size_t>(n)) : "bench_camera_path";
}

std::string viewer_path() {
    const char* dir = std::getenv("ARENA_BIN_DIR");
    return std::string(dir ? dir : ".") + "/overheadcam_node";
}

}  // namespace

int main(int argc, char** argv) {
    const int domain = bench::domain_from_environment(15);
    if (argc > 1 && std::strcmp(argv[1], "--raw-take") == 0) return raw_take(domain);
    const double seconds = argc > 1 ? std::max(0.5, std::atof(argv[1])) : 5.0;

    rosdds::init(domain);
    auto node = std::make_shared<rosdds::Node>("bench_camera_path");
    auto pub = node->create_publisher<sensor_msgs::msg::Image>(kTopic, 10);
    sensor_msgs::msg::Image frame;
    frame.width = frame.height = kSide;
    frame.encoding = "rgb8";
    frame.step = kSide * 3;
    frame.data.resize(std::size_t(frame.step) * kSide);
    for (std::size_t i = 0; i < frame.data.size(); ++i) frame.data[i] = std::uint8_t(i * 7 / 3);

    // One subscriber at a time; frames flow the whole round.
    auto measure = [&](const std::vector<std::string>& program) {
        bench::Child child(program);
        if (!pub->wait_for_subscriptions(1, std::chrono::seconds(20))) return -1.0;
        using clock = std::chrono::steady_clock;
        const auto period =
            std::chrono::duration_cast<clock::duration>(std::chrono::duration<double>(1.0 / kRate));
        auto next = clock::now();
        auto send_for = [&](double s) {
            const auto end = clock::now() + std::chrono::duration_cast<clock::duration>(
                                                std::chrono::duration<double>(s));
            while (clock::now() < end) {
                frame.header.stamp = rosdds::Node::now();
                pub->publish(frame);
                next += period;
                std::this_thread::sleep_until(next);
            }
        };
        send_for(1.0);  // warm-up: window shown, buffers made
        const double cpu0 = bench::cpu_seconds(child.pid());
        const auto begin = clock::now();
        send_for(seconds);
        const double wall = std::chrono::duration<double>(clock::now() - begin).count();
        return 100.0 * (bench::cpu_seconds(child.pid()) - cpu0) / wall;
    };

    std::vector<double> viewer, raw;
    for (int round = 0; round < 3; ++round) {
        raw.push_back(measure({self_path(), "--raw-take"}));
        viewer.push_back(measure({viewer_path()}));
    }
    rosdds::shutdown();
    if (std::count(viewer.begin(), viewer.end(), -1.0) ||
        std::count(raw.begin(), raw.end(), -1.0)) {
        std::fprintf(stderr, "bench_camera_path: a subscriber did not appear on domain %d\n",
                     domain);
        return 1;
    }
    std::printf("camera path, %dx%d rgb8 at %.0f Hz, %.1f s x 3 rounds (median of rounds):\n",
                kSide, kSide, kRate, seconds);
    std::printf("  overheadcam_node       %6.1f %% of a core\n", bench::median(viewer));
    std::printf("  raw Cyclone take       %6.1f %% of a core\n", bench::median(raw));
    std::printf("  ratio viewer / raw     %6.2f\n", bench::median(viewer) / bench::median(raw));
    return 0;
}
