// Publish and subscribe on loopback within one process: delivery, late joiners, queue depth,
// the spin's end by shutdown() or by a callback's exception, threads.

#include "test_support.h"

#include <rosdds/image.h>
#include <rosdds/rosdds.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>
#include "dds_domain.h"

namespace {

using namespace std::chrono_literals;
using std_msgs::msg::String;

// Builds a String message whose data is `s`.
String text(const std::string& s) {
    String m;
    m.data = s;
    return m;
}

// Spins until `done` holds or 20 s have passed.
template <class Pred>
bool spin_until(const rosdds::Node::SharedPtr& node, Pred done) {
    // Each poll runs one spin_some, so callbacks run on this thread between checks of `done`. The
    // 20 s bound is the default of wait_for.
    return test_support::wait_for([&] {
        rosdds::spin_some(node);
        return done();
    });
}

// Each test starts with its own init and ends with a shutdown. Several tests already call shutdown
// themselves, so the one in TearDown must be harmless after an earlier shutdown for those tests to
// pass.
class PubSub : public ::testing::Test {
protected:
    void SetUp() override { rosdds::init(testsupport::test_domain()); }
    void TearDown() override { rosdds::shutdown(); }
};

TEST_F(PubSub, MessagesArriveInOrderAcrossNodes) {
    auto sender = std::make_shared<rosdds::Node>("sender");
    auto receiver = std::make_shared<rosdds::Node>("receiver");
    std::vector<std::string> got;
    auto sub = receiver->create_subscription<String>(
        "/order", 10, [&](const String& m) { got.push_back(m.data); });
    auto pub = sender->create_publisher<String>("order", 10);  // relative name: same topic
    // The test waits for the match before publishing. A volatile subscription does not get what
    // was sent before it matched, as LateSubscriptionSeesOnlyLaterMessages shows.
    ASSERT_TRUE(pub->wait_for_subscriptions(1, 20s));
    // The publisher reports the name as it was given, not resolved to "/order".
    EXPECT_EQ(pub->get_topic_name(), "order");
    for (const char* s : {"a", "b", "c"}) pub->publish(text(s));
    ASSERT_TRUE(spin_until(receiver, [&] { return got.size() == 3; }));
    EXPECT_EQ(got, (std::vector<std::string>{"a", "b", "c"}));
    // Only the sender node's publisher counts, because the receiver node has no publisher on this
    // topic.
    EXPECT_EQ(sub->get_publisher_count(), 1u);
}

TEST_F(PubSub, SharedPointerCallbacks) {
    auto node = std::make_shared<rosdds::Node>("shared_cb");
    // The ConstSharedPtr kept by the callback stays usable after the spin, and the checks below
    // read it there.
    geometry_msgs::msg::Twist::ConstSharedPtr got;
    auto sub = node->create_subscription<geometry_msgs::msg::Twist>(
        "/cmd_vel", 10, [&](geometry_msgs::msg::Twist::ConstSharedPtr m) { got = m; });
    auto pub = node->create_publisher<geometry_msgs::msg::Twist>("/cmd_vel", 10);
    geometry_msgs::msg::Twist t;
    t.linear.x = 0.25;
    t.angular.z = -1.0;
    pub->publish(t);
    ASSERT_TRUE(spin_until(node, [&] { return got != nullptr; }));
    EXPECT_EQ(got->linear.x, 0.25);
    EXPECT_EQ(got->angular.z, -1.0);
}

// Volatile: a subscription made after a message was sent never sees it, but sees the next.
TEST_F(PubSub, LateSubscriptionSeesOnlyLaterMessages) {
    auto node = std::make_shared<rosdds::Node>("late");
    auto pub = node->create_publisher<String>("/late", 10);
    // "before" is sent while no subscription exists on the topic.
    pub->publish(text("before"));
    std::vector<std::string> got;
    auto sub = node->create_subscription<String>("/late", 10,
                                                 [&](const String& m) { got.push_back(m.data); });
    ASSERT_TRUE(pub->wait_for_subscriptions(1, 20s));
    pub->publish(text("after"));
    ASSERT_TRUE(spin_until(node, [&] { return !got.empty(); }));
    // One more spin_some after the first delivery gives "before" a chance to show up if it had
    // been kept. That makes the single-element check meaningful.
    rosdds::spin_some(node);
    EXPECT_EQ(got, std::vector<std::string>{"after"});
}

TEST_F(PubSub, LatePublisherIsHeard) {
    auto receiver = std::make_shared<rosdds::Node>("early_sub");
    std::vector<std::string> got;
    auto sub = receiver->create_subscription<String>(
        "/late_pub", 10, [&](const String& m) { got.push_back(m.data); });
    // The publisher is created after the subscription, and it must still match and be heard.
    auto sender = std::make_shared<rosdds::Node>("late_pub");
    auto pub = sender->create_publisher<String>("/late_pub", 10);
    ASSERT_TRUE(pub->wait_for_subscriptions(1, 20s));
    pub->publish(text("x"));
    ASSERT_TRUE(spin_until(receiver, [&] { return got.size() == 1; }));
}

// Keep last `depth`: of 25 messages that wait unspun, the subscription gets the newest 10.
TEST_F(PubSub, QueueDepthKeepsTheNewest) {
    auto node = std::make_shared<rosdds::Node>("depth");
    std::vector<int> got;
    auto sub = node->create_subscription<String>(
        "/depth", 10, [&](const String& m) { got.push_back(std::stoi(m.data)); });
    // A publisher depth of 100 holds all 25 messages, so the subscription's depth of 10 is what
    // trims them.
    auto pub = node->create_publisher<String>("/depth", 100);
    ASSERT_TRUE(pub->wait_for_subscriptions(1, 20s));
    for (int i = 0; i < 25; ++i) pub->publish(text(std::to_string(i)));
    // All 25 messages are acknowledged before the single spin_some, so they are all queued at the
    // reader, which keeps the last 10.
    ASSERT_TRUE(pub->wait_for_all_acked(20s));
    rosdds::spin_some(node);
    std::vector<int> newest;
    // The last 10 of 0..24 are 15 through 24.
    for (int i = 15; i < 25; ++i) newest.push_back(i);
    EXPECT_EQ(got, newest);
}

TEST_F(PubSub, CallbackExceptionEndsSpinAndReachesCaller) {
    auto node = std::make_shared<rosdds::Node>("thrower");
    int calls = 0;
    auto sub = node->create_subscription<String>("/boom", 10, [&](const String& m) {
        ++calls;
        // Only "bad" throws, and the callback counts every call before that check.
        if (m.data == "bad") throw std::runtime_error("fewer than 341 ranges");
    });
    auto pub = node->create_publisher<String>("/boom", 10);
    ASSERT_TRUE(pub->wait_for_subscriptions(1, 20s));
    // "bad" goes first, so the spin throws on its first callback while "good" is still queued.
    pub->publish(text("bad"));
    pub->publish(text("good"));
    try {
        // The spin would otherwise run until shutdown, so only the callback's exception can end it
        // here.
        rosdds::spin(node);
        FAIL() << "spin returned without the callback's error";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "fewer than 341 ranges");
    }
    // "good" was not handled before the exception left the spin.
    EXPECT_EQ(calls, 1);
    // The node can be spun again and goes on with the next message.
    ASSERT_TRUE(spin_until(node, [&] { return calls == 2; }));
}

TEST_F(PubSub, ShutdownEndsSpinOnAnotherThread) {
    auto node = std::make_shared<rosdds::Node>("stopper");
    // The counter is atomic because the callback runs on the spinner thread while this thread
    // polls it.
    std::atomic<int> calls{0};
    auto sub = node->create_subscription<String>("/stop", 10, [&](const String&) { ++calls; });
    std::thread spinner([&] { rosdds::spin(node); });
    auto pub = node->create_publisher<String>("/stop", 10);
    pub->publish(text("1"));
    auto end = std::chrono::steady_clock::now() + 20s;
    while (calls == 0 && std::chrono::steady_clock::now() < end) std::this_thread::sleep_for(1ms);
    // A shutdown on this thread must make the spin on the other thread return.
    rosdds::shutdown();
    spinner.join();
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(rosdds::ok());
    rosdds::spin(node);  // returns at once after shutdown
    // init is called again so that ok() is true again and TearDown has a running context to shut
    // down.
    rosdds::init(testsupport::test_domain());
    EXPECT_TRUE(rosdds::ok());
}

// A subscription made while another thread spins is served by that spin.
TEST_F(PubSub, SubscriptionMadeDuringTheSpinIsServed) {
    auto node = std::make_shared<rosdds::Node>("joiner");
    // The spin starts before the node has any subscription.
    std::thread spinner([&] { rosdds::spin(node); });
    std::atomic<int> calls{0};
    auto sub = node->create_subscription<geometry_msgs::msg::Twist>(
        "/cmd_vel_late", 10, [&](const geometry_msgs::msg::Twist&) { ++calls; });
    auto pub = node->create_publisher<geometry_msgs::msg::Twist>("/cmd_vel_late", 10);
    ASSERT_TRUE(pub->wait_for_subscriptions(1, 20s));
    pub->publish(geometry_msgs::msg::Twist{});
    EXPECT_TRUE(test_support::wait_for([&] { return calls == 1; }));
    rosdds::shutdown();
    spinner.join();
}

TEST_F(PubSub, SpinningTwiceAtOnceIsRefused) {
    auto node = std::make_shared<rosdds::Node>("twice");
    std::atomic<int> refused{0};
    // Both threads run this. One spin must be refused with "already spinning", and the other keeps
    // running until shutdown.
    auto spin = [&] {
        try {
            rosdds::spin(node);
        } catch (const rosdds::Error& e) {
            EXPECT_NE(std::string(e.what()).find("already spinning"), std::string::npos);
            ++refused;
        }
    };
    std::thread first(spin), second(spin);
    // Shutdown comes only after the refusal, so the two spins were attempted while one was already
    // running.
    ASSERT_TRUE(test_support::wait_for([&] { return refused == 1; }));
    rosdds::shutdown();
    first.join();
    second.join();
    // refused is still 1 after both joins, so the spin that survived ended through shutdown
    // without throwing.
    EXPECT_EQ(refused, 1);
}

// Publishing from one thread while another spins: every message passes, in order.
TEST_F(PubSub, PublishWhileAnotherThreadSpins) {
    auto node = std::make_shared<rosdds::Node>("busy");
    std::vector<int> got;
    auto sub = node->create_subscription<String>("/busy", 10, [&](const String& m) {
        got.push_back(std::stoi(m.data));
        // The last message ends the spin from inside its own callback, so spinner.join() returns
        // only after 999 has been handled.
        if (got.back() == 999) rosdds::shutdown();
    });
    auto pub = node->create_publisher<String>("/busy", 10);
    std::thread spinner([&] { rosdds::spin(node); });
    ASSERT_TRUE(pub->wait_for_subscriptions(1, 20s));
    // The checks below ask only that 999 arrives last and that values rise strictly. They do not
    // ask for a count of 1000.
    for (int i = 0; i < 1000; ++i) pub->publish(text(std::to_string(i)));
    spinner.join();
    ASSERT_FALSE(got.empty());
    EXPECT_EQ(got.back(), 999);
    for (std::size_t i = 1; i < got.size(); ++i) EXPECT_LT(got[i - 1], got[i]);
}

TEST_F(PubSub, SubscriptionDestroyedInItsOwnCallbackGetsNoMore) {
    auto node = std::make_shared<rosdds::Node>("closer");
    int calls = 0;
    rosdds::Subscription<String>::SharedPtr sub;
    // The callback resets the only shared pointer to its own subscription while that subscription
    // is running it.
    sub = node->create_subscription<String>("/closer", 10, [&](const String&) {
        ++calls;
        sub.reset();
    });
    auto pub = node->create_publisher<String>("/closer", 10);
    ASSERT_TRUE(pub->wait_for_subscriptions(1, 20s));
    pub->publish(text("1"));
    // Two messages are sent, but only the first may be handled, because the subscription is gone
    // after its callback.
    pub->publish(text("2"));
    ASSERT_TRUE(spin_until(node, [&] { return calls > 0; }));
    // "3" is sent after the subscription is destroyed, and the 20 spin_some calls give it chances
    // to be delivered by mistake.
    pub->publish(text("3"));
    for (int i = 0; i < 20; ++i) rosdds::spin_some(node);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(sub, nullptr);
    // A count of zero matched subscriptions means the destroyed subscription has also left
    // discovery.
    EXPECT_TRUE(pub->wait_for_subscriptions(0, 1s));
}

// Frames kept past their callback keep their own pixels while later frames arrive; frames let
// go have their memory used again.
TEST_F(PubSub, KeptImageFramesKeepTheirPixels) {
    auto node = std::make_shared<rosdds::Node>("frames");
    // An ImageFrame carries its pixels as a pointer and a size. A copy kept here must still see
    // its own bytes after later frames arrive.
    std::vector<rosdds::ImageFrame> kept;
    std::vector<std::string> encodings;
    auto sub = node->create_subscription<rosdds::ImageFrame>("/frames", 10,
                                                             [&](const rosdds::ImageFrame& f) {
                                                                 encodings.push_back(f.encoding);
                                                                 if (f.header.frame_id == "keep")
                                                                     kept.push_back(f);
                                                             });
    auto pub = node->create_publisher<sensor_msgs::msg::Image>("/frames", 10);
    ASSERT_TRUE(pub->wait_for_subscriptions(1, 20s));
    for (int i = 0; i < 6; ++i) {
        sensor_msgs::msg::Image m;
        // Even values of i are kept, so i = 0, 2, 4 become kept[0], kept[1], kept[2].
        m.header.frame_id = i % 2 ? "drop" : "keep";
        m.width = 64 + i;  // each frame its own size
        m.height = 3;
        m.encoding = "mono8";
        m.step = m.width;
        // Every byte of frame i is 10 + i, so a frame's width and bytes together tell which frame
        // it is.
        m.data.assign(std::size_t(m.step) * m.height, std::uint8_t(10 + i));
        pub->publish(m);
        // Each frame is received before the next one is sent, so later frames can reuse the memory
        // of frames that were let go.
        ASSERT_TRUE(spin_until(node, [&] { return encodings.size() == std::size_t(i + 1); }));
    }
    ASSERT_EQ(kept.size(), 3u);
    for (std::size_t k = 0; k < kept.size(); ++k) {
        const rosdds::ImageFrame& f = kept[k];
        EXPECT_EQ(rosdds::checked_channels(f), 1);
        // kept[k] came from i = 2k. For example, k = 2 gives width 68 and bytes of value 14.
        EXPECT_EQ(f.width, 64 + 2 * k);
        // mono8 with step equal to width and a height of 3 gives a size of width * 3.
        ASSERT_EQ(f.size, std::size_t(f.width) * 3);
        for (std::size_t b = 0; b < f.size; ++b)
            ASSERT_EQ(f.data[b], 10 + 2 * k) << "frame " << k << " byte " << b;
    }
}

// The new-message callback tells of a message as it arrives, before anything spins.
TEST_F(PubSub, NewMessageCallbackComesWithoutASpin) {
    auto node = std::make_shared<rosdds::Node>("waker");
    std::atomic<int> told{0};
    int got = 0;
    auto sub = node->create_subscription<String>("/waker", 10, [&](const String&) { ++got; });
    // The callback is given a count n, and the counts are added into told.
    sub->set_on_new_message_callback([&](std::size_t n) { told += int(n); });
    auto pub = node->create_publisher<String>("/waker", 10);
    ASSERT_TRUE(pub->wait_for_subscriptions(1, 20s));
    pub->publish(text("1"));
    ASSERT_TRUE(test_support::wait_for([&] { return told > 0; }));
    // Nothing has spun yet, so the message callback has not run.
    EXPECT_EQ(got, 0);
    ASSERT_TRUE(spin_until(node, [&] { return got == 1; }));
    sub->clear_on_new_message_callback();
    // This is the count after clearing, and the next publish must leave it unchanged.
    const int before = told;
    pub->publish(text("2"));
    ASSERT_TRUE(spin_until(node, [&] { return got == 2; }));
    EXPECT_EQ(told, before);
}

TEST_F(PubSub, ErrorsSayWhatFailed) {
    auto node = std::make_shared<rosdds::Node>("errors");
    // The subscription fixes String as the type of "/typed", so another type on it is refused.
    auto sub = node->create_subscription<String>("/typed", 10, [](const String&) {});
    try {
        node->create_publisher<geometry_msgs::msg::Twist>("/typed", 10);
        FAIL() << "a second type on one topic was accepted";
    } catch (const rosdds::Error& e) {
        EXPECT_NE(std::string(e.what()).find("/typed"), std::string::npos) << e.what();
    }
    // A name containing a space is refused, a queue depth of 0 is refused, and a node name that
    // starts with a digit is refused.
    EXPECT_THROW(node->create_publisher<String>("/bad name", 10), rosdds::Error);
    EXPECT_THROW(node->create_publisher<String>("/depth0", 0), rosdds::Error);
    EXPECT_THROW(rosdds::Node("9lives"), rosdds::Error);
    rosdds::shutdown();
    // Once shutdown has run, no node can be created.
    EXPECT_THROW(rosdds::Node("after_shutdown"), rosdds::Error);
}

// A frame publishes the pixels it borrows; subscribers of the message see a plain image.
TEST_F(PubSub, ImageFramesArriveAsImages) {
    auto node = std::make_shared<rosdds::Node>("frames");
    sensor_msgs::msg::Image::ConstSharedPtr got;
    auto sub = node->create_subscription<sensor_msgs::msg::Image>(
        "/frames", 10, [&](sensor_msgs::msg::Image::ConstSharedPtr m) { got = m; });
    auto pub = node->create_publisher<rosdds::ImageFrame>("/frames", 10);
    // 2 rows of 3 rgb8 pixels at 3 bytes each make 18 bytes, with a step of 9 bytes per row.
    std::vector<std::uint8_t> pixels(2 * 3 * 3);
    for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<std::uint8_t>(7 * i);
    // This copy lets the test check both the received data and that the borrowed buffer is
    // unchanged after publishing.
    const std::vector<std::uint8_t> sent = pixels;
    rosdds::ImageFrame frame;
    frame.header.stamp.sec = 12;
    frame.header.stamp.nanosec = 345;
    frame.header.frame_id = "camera_link";
    frame.width = 3;
    frame.height = 2;
    frame.encoding = "rgb8";
    frame.step = 9;
    frame.data = pixels.data();
    frame.size = pixels.size();
    ASSERT_TRUE(pub->wait_for_subscriptions(1, 20s));
    pub->publish(frame);
    ASSERT_TRUE(spin_until(node, [&] { return got != nullptr; }));
    EXPECT_EQ(got->header.stamp.sec, 12);
    EXPECT_EQ(got->header.stamp.nanosec, 345u);
    EXPECT_EQ(got->header.frame_id, "camera_link");
    EXPECT_EQ(got->width, 3u);
    EXPECT_EQ(got->height, 2u);
    EXPECT_EQ(got->encoding, "rgb8");
    EXPECT_EQ(got->step, 9u);
    EXPECT_EQ(got->data, sent);
    EXPECT_EQ(pixels, sent);  // the borrowed pixels are left as they were
    // An encoding with an embedded NUL must make publish throw.
    frame.encoding = std::string("rgb\0", 4);
    EXPECT_THROW(pub->publish(frame), rosdds::Error);
}

TEST_F(PubSub, StringsWithNulAreRefused) {
    auto node = std::make_shared<rosdds::Node>("nul");
    auto pub = node->create_publisher<String>("/nul", 10);
    // String data with an embedded NUL is refused when published.
    EXPECT_THROW(pub->publish(text(std::string("a\0b", 3))), rosdds::Error);
}

}  // namespace
