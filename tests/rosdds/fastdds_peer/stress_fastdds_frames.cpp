// stress_fastdds_frames: camera frames from a Fast DDS writer (fastdds_peer) to a subscription
// of ours, tried again and again with a new subscription each time; prints what arrived of
// each try and each frame's delay from its stamp to its callback. Not a test of the suite: run
// it by tests/rosdds/stress_fastdds_frames.sh.
//
//   stress_fastdds_frames [--tries N] [--frames N] [--rate HZ] [--size WxH]
//                         [--after-match-ms MS] [--message] [--peer-first MS]
// --message takes sensor_msgs/msg/Image messages (as `rosdds_topic echo` does) instead of the
// camera viewers' ImageFrame; --peer-first starts the writer MS before the node and its
// subscription. Status 1 when a frame of any try was lost or broken.

#include "../test_support.h"
#include "peer_content.h"

#include <rosdds/image.h>
#include <rosdds/rosdds.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "dds_domain.h"

namespace {

using namespace std::chrono_literals;

struct Options {
    int tries = 50;
    int frames = 20;
    double rate = 20;
    std::string size = "1000x1000";
    int after_match_ms = 0;
    bool message = false;
    int peer_first_ms = -1;  // the subscription comes first
};

std::int64_t now_us() {
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

struct Arrival {
    int k;
    bool whole;
    double delay_ms;
};

// One try: a new node and subscription, a new writer that sends the frames once matched.
// The subscription is dropped before its node.
std::vector<Arrival> one_try(const Options& o, int domain, std::string& peer_out) {
    std::shared_ptr<rosdds::Node> node;
    std::vector<Arrival> got;
    auto note = [&](const rosdds::ImageFrame& f) {
        const double delay = (now_us() - (std::int64_t(f.header.stamp.sec) * 1000000 +
                                          f.header.stamp.nanosec / 1000)) /
                             1000.0;
        const int k = peer_content::frame_number(f.data, f.size);
        got.push_back({k, k >= 0 && peer_content::frame_matches(k, f.data, f.size), delay});
    };
    std::shared_ptr<void> sub;
    auto subscribe = [&] {
        node = std::make_shared<rosdds::Node>("stress_reader");
        if (o.message)
            sub = node->create_subscription<sensor_msgs::msg::Image>(
                "/camera_world/image_raw", 10,
                [&](const sensor_msgs::msg::Image& m) { note(rosdds::frame_of(m)); });
        else
            sub =
                node->create_subscription<rosdds::ImageFrame>("/camera_world/image_raw", 10, note);
    };
    if (o.peer_first_ms < 0) subscribe();
    test_support::TestProcess peer(
        "fastdds_peer",
        {"pub", "/camera_world/image_raw", "sensor_msgs/msg/Image", "--count",
         QString::number(o.frames), "--rate", QString::number(o.rate), "--size",
         QString::fromStdString(o.size), "--after-match-ms", QString::number(o.after_match_ms)},
        domain);
    if (o.peer_first_ms >= 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(o.peer_first_ms));
        subscribe();
    }
    // Until every frame came, or a while after the writer saw them all acknowledged.
    auto done_at = std::chrono::steady_clock::time_point::max();
    const auto give_up = std::chrono::steady_clock::now() + 60s;
    while (static_cast<int>(got.size()) < o.frames && std::chrono::steady_clock::now() < give_up &&
           std::chrono::steady_clock::now() < done_at) {
        rosdds::spin_some(node);
        std::this_thread::sleep_for(1ms);
        if (done_at == std::chrono::steady_clock::time_point::max() && !peer.running())
            done_at = std::chrono::steady_clock::now() + 2s;
    }
    peer.finish(30000);
    peer_out = peer.out() + peer.err();
    return got;
}

double percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, static_cast<std::size_t>(p * (v.size() - 1) + 0.5))];
}

}  // namespace

int main(int argc, char** argv) {
    Options o;
    for (int i = 1; i + 1 < argc || (i < argc && std::string(argv[i]) == "--message"); ++i) {
        const std::string a = argv[i];
        if (a == "--message") {
            o.message = true;
            continue;
        }
        const std::string v = argv[++i];
        if (a == "--tries")
            o.tries = std::stoi(v);
        else if (a == "--frames")
            o.frames = std::stoi(v);
        else if (a == "--rate")
            o.rate = std::stod(v);
        else if (a == "--size")
            o.size = v;
        else if (a == "--after-match-ms")
            o.after_match_ms = std::stoi(v);
        else if (a == "--peer-first")
            o.peer_first_ms = std::stoi(v);
        else {
            std::cerr << "stress_fastdds_frames: unknown option " << a << '\n';
            return 2;
        }
    }
    const int domain = testsupport::test_domain();
    rosdds::init(domain);

    int whole_tries = 0, lost = 0, broken = 0;
    std::vector<double> delays;
    std::map<int, std::vector<double>> by_frame;
    for (int t = 1; t <= o.tries; ++t) {
        std::string peer_out;
        const auto got = one_try(o, domain, peer_out);
        std::vector<bool> seen(o.frames, false);
        std::printf("try %2d: %2zu/%d frames; delays ms:", t, got.size(), o.frames);
        for (const Arrival& a : got) {
            std::printf(" %d:%.0f%s", a.k, a.delay_ms, a.whole ? "" : "(broken)");
            if (a.k >= 0 && a.k < o.frames) seen[a.k] = true;
            broken += a.whole ? 0 : 1;
            delays.push_back(a.delay_ms);
            by_frame[a.k].push_back(a.delay_ms);
        }
        const int missing = static_cast<int>(std::count(seen.begin(), seen.end(), false));
        lost += missing;
        whole_tries += missing == 0 ? 1 : 0;
        if (missing) {
            std::printf("; lost:");
            for (int k = 0; k < o.frames; ++k)
                if (!seen[k]) std::printf(" %d", k);
        }
        if (peer_out.find("acked\n") == std::string::npos ||
            peer_out.find("not acked") != std::string::npos)
            std::printf("; writer: %s", peer_out.c_str());
        std::printf("\n");
        std::fflush(stdout);
    }
    std::printf("%d of %d tries got every frame; %d frames lost, %d broken\n", whole_tries, o.tries,
                lost, broken);
    std::printf("delay ms: median %.1f, 90%% %.1f, 99%% %.1f, max %.1f\n", percentile(delays, 0.5),
                percentile(delays, 0.9), percentile(delays, 0.99), percentile(delays, 1.0));
    std::printf("median delay ms by frame:");
    for (const auto& [k, d] : by_frame) std::printf(" %d:%.0f", k, percentile(d, 0.5));
    std::printf("\n");
    rosdds::shutdown();
    return lost == 0 && broken == 0 ? 0 : 1;
}
