// Latency and throughput of rosdds on loopback. Prints figures; gates nothing.
//
//   bench_rosdds [--brief]
//
// Latency: a small String from publish to callback, within this process (DDS delivers
// locally) and to a second process and back (over the loopback interface; half the round
// trip). Throughput: 1000x1000 BGR images to the second process.

#include <rosdds/image.h>
#include <rosdds/rosdds.h>

#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// Passed to posix_spawn so the second process gets this process's environment.
extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;
// The domain of ROS_DOMAIN_ID (ctest runs the benchmark with one of its own).
const int kDomain = rosdds::domain_id();

// The in-process sender writes this value into the message and the callback subtracts it. Both
// readings come from this one process.
double now_us() {
    return std::chrono::duration<double, std::micro>(Clock::now().time_since_epoch()).count();
}

std_msgs::msg::String text(const std::string& s) {
    std_msgs::msg::String m;
    m.data = s;
    return m;
}

void print_latency(const char* what, std::vector<double> us) {
    if (us.empty()) {
        std::printf("%-38s no samples\n", what);
        return;
    }
    std::sort(us.begin(), us.end());
    // Indexes floor(q * n), clamped to the last element. For n = 500, q = 0.5 picks index 250 and
    // q = 0.99 picks index 495.
    auto at = [&](double q) { return us[std::min(us.size() - 1, std::size_t(q * us.size()))]; };
    std::printf("%-38s median %8.1f us   p99 %8.1f us   (%zu messages)\n", what, at(0.5), at(0.99),
                us.size());
}

// The second process: answers pings and acknowledges images until it is killed.
int pong(pid_t parent) {
    prctl(PR_SET_PDEATHSIG, SIGKILL);  // never outlive the benchmark
    // If the parent exited before prctl took effect, getppid no longer matches, so the child quits
    // at once.
    if (getppid() != parent) return 1;
    rosdds::init(kDomain);
    auto node = std::make_shared<rosdds::Node>("bench_pong");
    auto pong_pub = node->create_publisher<std_msgs::msg::String>("/bench/pong", 10);
    auto ack_pub = node->create_publisher<std_msgs::msg::String>("/bench/image_ack", 10);
    auto ping = node->create_subscription<std_msgs::msg::String>(
        "/bench/ping", 10, [&](const std_msgs::msg::String& m) { pong_pub->publish(m); });
    auto image = node->create_subscription<sensor_msgs::msg::Image>(
        "/bench/image", 10,
        [&](const sensor_msgs::msg::Image& m) { ack_pub->publish(text(m.header.frame_id)); });
    rosdds::spin(node);
    return 0;
}

// Waits on a value set by a subscription callback on the spinning thread.
struct Mailbox {
    std::mutex mu;
    std::condition_variable cv;
    std::string last;
    long count = 0;

    void put(const std::string& s) {
        std::lock_guard<std::mutex> lock(mu);
        last = s;
        ++count;
        cv.notify_all();
    }
    template <class Pred>
    bool wait(Pred pred, std::chrono::milliseconds timeout) {
        std::unique_lock<std::mutex> lock(mu);
        // The predicate runs under mu. The call returns false if the timeout passes first.
        return cv.wait_for(lock, timeout, [&] { return pred(*this); });
    }
};

void in_process_latency(int n) {
    auto sender = std::make_shared<rosdds::Node>("bench_sender");
    auto receiver = std::make_shared<rosdds::Node>("bench_receiver");
    std::vector<double> us;
    us.reserve(n);
    Mailbox box;
    auto sub = receiver->create_subscription<std_msgs::msg::String>(
        "/bench/local", 10, [&](const std_msgs::msg::String& m) {
            // us is written only on the spinner thread and read after spinner.join().
            us.push_back(now_us() - std::stod(m.data));
            box.put(m.data);
        });
    auto pub = sender->create_publisher<std_msgs::msg::String>("/bench/local", 10);
    std::thread spinner([&] {
        try {
            rosdds::spin(receiver);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "bench_rosdds: %s\n", e.what());
        }
    });
    pub->wait_for_subscriptions(1, 10s);
    // One message in flight at a time: publish, then wait for its callback. A 5 s silence ends the
    // loop early with fewer samples.
    for (int i = 0; i < n; ++i) {
        long before = box.count;
        pub->publish(text(std::to_string(now_us())));
        if (!box.wait([&](Mailbox& b) { return b.count > before; }, 5000ms)) break;
    }
    // shutdown makes spin return so the thread can be joined. Initialising again with the same
    // domain lets cross_process create its node.
    rosdds::shutdown();
    spinner.join();
    rosdds::init(kDomain);
    print_latency("latency, same process (one way):", us);
}

void cross_process(int pings, int images) {
    auto node = std::make_shared<rosdds::Node>("bench_ping");
    Mailbox pongs, acks;
    auto pong_sub = node->create_subscription<std_msgs::msg::String>(
        "/bench/pong", 10, [&](const std_msgs::msg::String& m) { pongs.put(m.data); });
    auto ack_sub = node->create_subscription<std_msgs::msg::String>(
        "/bench/image_ack", 10, [&](const std_msgs::msg::String& m) { acks.put(m.data); });
    auto ping = node->create_publisher<std_msgs::msg::String>("/bench/ping", 10);
    auto image_pub = node->create_publisher<sensor_msgs::msg::Image>("/bench/image", 10);
    std::thread spinner([&] {
        try {
            rosdds::spin(node);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "bench_rosdds: %s\n", e.what());
        }
    });
    auto stop = [&] {
        rosdds::shutdown();
        spinner.join();
    };
    if (!ping->wait_for_subscriptions(1, 20s) || !image_pub->wait_for_subscriptions(1, 20s)) {
        std::fprintf(stderr, "bench_rosdds: the second process never subscribed\n");
        stop();
        return;
    }
    // The pong side's publishers must have matched too: ping until one answer comes.
    for (int i = 0; i < 200 && pongs.count == 0; ++i) {
        ping->publish(text("warm-up"));
        pongs.wait([](Mailbox& b) { return b.count > 0; }, 50ms);
    }

    std::vector<double> us;
    us.reserve(pings);
    for (int i = 0; i < pings; ++i) {
        long before = pongs.count;
        double t0 = now_us();
        ping->publish(text(std::to_string(i)));
        if (!pongs.wait([&](Mailbox& b) { return b.count > before; }, 5000ms)) break;
        // The full round trip is measured, so half is stored as the one-way figure.
        us.push_back((now_us() - t0) / 2);
    }
    print_latency("latency, other process (half round trip):", us);

    cv::Mat picture(1000, 1000, CV_8UC3, cv::Scalar(10, 120, 230));
    // Converted once. Only frame_id changes per image, so the loop times publishing, not
    // conversion.
    sensor_msgs::msg::Image msg = rosdds::bgr8_to_image(picture);
    long acks_before = acks.count;
    auto t0 = Clock::now();
    for (int i = 0; i < images; ++i) {
        msg.header.frame_id = std::to_string(i);
        image_pub->publish(msg);
    }
    const std::string last = std::to_string(images - 1);
    // Waits up to 30 s for the ack of the last index. Earlier images may be dropped, so received
    // can be below images.
    bool all = acks.wait([&](Mailbox& b) { return b.last == last; }, 30000ms);
    double seconds = std::chrono::duration<double>(Clock::now() - t0).count();
    long received = acks.count - acks_before;
    // Megabytes are acks received times the payload size. For example, a 3,000,000-byte payload
    // delivered 300 times gives 900 MB.
    double mb = double(received) * double(msg.data.size()) / 1e6;
    // Sent as fast as publish returns: keep last 10 drops what the receiver is behind on.
    std::printf("%-38s %8.1f images/s %8.1f MB/s   (%ld of %d delivered%s)\n",
                "throughput, 1000x1000 BGR images:", received / seconds, mb / seconds, received,
                images, all ? "" : ", the last one missing");
    stop();
}

// The second process, ended by its id however the benchmark ends.
struct Child {
    pid_t pid = 0;
    ~Child() {
        if (pid <= 0) return;
        ::kill(pid, SIGTERM);
        int status = 0;
        waitpid(pid, &status, 0);
    }
};

}  // namespace

int main(int argc, char** argv) {
    // The second process is this same program started as "--pong <parent pid>".
    if (argc > 2 && std::strcmp(argv[1], "--pong") == 0) return pong(std::atoi(argv[2]));
    const bool brief = argc > 1 && std::strcmp(argv[1], "--brief") == 0;
    const int pings = brief ? 500 : 5000;
    const int images = brief ? 30 : 300;

    try {
        rosdds::init(kDomain);
        in_process_latency(pings);

        // Runs this same executable whatever argv[0] holds.
        char self[] = "/proc/self/exe";
        char pong_arg[] = "--pong";
        std::string parent = std::to_string(getpid());
        char* child_argv[] = {argv[0], pong_arg, parent.data(), nullptr};
        // Declared inside the try block, so the second process is stopped when the block is left,
        // by a return or by an exception.
        Child child;
        if (posix_spawn(&child.pid, self, nullptr, nullptr, child_argv, environ) != 0) {
            std::perror("bench_rosdds: cannot start the second process");
            return 1;
        }
        cross_process(pings, images);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_rosdds: %s\n", e.what());
        return 1;
    }
    return 0;
}
