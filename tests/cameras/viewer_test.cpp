// The viewer classes under Xvfb, in this process: a test publisher sends frames, the window
// appears with its name, at its place, showing the picture; closing it ends the robot camera's
// subscription, and brings the overhead camera's window back with the next frame.

#include "camera_urdf.h"
#include "camera_viewer.h"
#include "camera_world.h"
#include "test_support.h"

#include <picture/picture.h>
#include <rosdds/image.h>
#include <rosdds/rosdds.h>

#include <gtest/gtest.h>
#include <QApplication>
#include <QGuiApplication>
#include <QMetaObject>
#include <QPixmap>
#include <QScreen>
#include <QWidget>

#include <opencv2/core.hpp>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include "dds_domain.h"

namespace {

using namespace std::chrono_literals;
using sensor_msgs::msg::Image;

using test_support::wait_for;

cv::Mat solid(int w, int h, cv::Scalar bgr) { return cv::Mat(h, w, CV_8UC3, bgr); }

Image rgb8_frame(const cv::Mat& bgr) {
    Image m = rosdds::bgr8_to_image(bgr);
    for (std::size_t i = 0; i + 2 < m.data.size(); i += 3) std::swap(m.data[i], m.data[i + 2]);
    m.encoding = "rgb8";
    return m;
}

bool shows(const char* window, const cv::Mat& expected) {
    cv::Mat shown = picture::windowImage(window);
    return !shown.empty() && shown.size() == expected.size() &&
           cv::norm(shown, expected, cv::NORM_INF) == 0.0;
}

// Closes the window as the user's close button does, on the GUI thread.
void close_window(const char* title) {
    QMetaObject::invokeMethod(
        qApp,
        [t = QString(title)] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (w->windowTitle() == t && w->isVisible()) w->close();
        },
        Qt::QueuedConnection);
}

void save_screen(const std::string& file) {
    const char* dir = std::getenv("ARENA_ARTIFACTS_DIR");
    if (!dir) return;
    QMetaObject::invokeMethod(
        qApp,
        [path = QString::fromStdString(std::string(dir) + "/" + file)] {
            QGuiApplication::primaryScreen()->grabWindow(0).save(path);
        },
        Qt::BlockingQueuedConnection);
}

// Makes the window as the program's main does, then runs the viewer's spin on this thread
// while `script` plays the camera on another; the script's end shuts rosdds down. The script
// is told when the spin has ended. True when the spin ended without a failure.
using Script = std::function<void(const std::atomic<bool>& spin_ended)>;
template <class Viewer>
bool run_viewer(int domain, const Script& script) {
    picture::namedWindow(Viewer::window_name);
    picture::moveWindow(Viewer::window_name, Viewer::window_x, Viewer::window_y);
    rosdds::init(domain);
    bool failed;
    {
        Viewer viewer;
        std::atomic<bool> ended{false};
        std::thread player([&] {
            script(ended);
            rosdds::shutdown();
        });
        viewer.ros_spin();
        ended = true;
        player.join();
        failed = viewer.spin_failed();
    }
    picture::destroyAllWindows();
    picture::waitKey(10);
    return !failed;
}

struct Camera {
    rosdds::Node::SharedPtr node = std::make_shared<rosdds::Node>("test_camera");
    rosdds::Publisher<Image>::SharedPtr pub;
    explicit Camera(const char* topic) : pub(node->create_publisher<Image>(topic, 10)) {}
};

TEST(RobotCameraViewer, ShowsFramesAndStopsForGoodWhenClosed) {
    bool ok =
        run_viewer<cameras::Camera_urdf>(testsupport::test_domain(), [](const std::atomic<bool>&) {
            Camera cam("/camera_urdf/image_raw");
            ASSERT_TRUE(cam.pub->wait_for_subscriptions(1, 20s));
            EXPECT_TRUE(picture::windowExists("camera_urdf"));  // made before the first frame

            cv::Mat red = solid(320, 240, {0, 0, 255});
            cam.pub->publish(rgb8_frame(red));
            ASSERT_TRUE(wait_for([&] { return shows("camera_urdf", red); }));
            int x = -1, y = -1;
            ASSERT_TRUE(picture::windowPosition("camera_urdf", x, y));
            EXPECT_EQ(x, 850);
            EXPECT_EQ(y, 0);
            EXPECT_TRUE(picture::windowVisible("camera_urdf"));

            cv::Mat green = solid(200, 100, {0, 200, 0});  // the window takes each frame's size
            cam.pub->publish(rosdds::bgr8_to_image(green));
            ASSERT_TRUE(wait_for([&] { return shows("camera_urdf", green); }));
            save_screen("camera_urdf.png");

            close_window("camera_urdf");
            ASSERT_TRUE(wait_for([] { return !picture::windowExists("camera_urdf"); }));
            cam.pub->publish(rosdds::bgr8_to_image(red));
            EXPECT_TRUE(wait_for([&] { return cam.pub->get_subscription_count() == 0; }))
                << "the subscription outlived the closed window";
            for (int i = 0; i < 5; ++i) {
                cam.pub->publish(rosdds::bgr8_to_image(red));
                std::this_thread::sleep_for(20ms);
            }
            EXPECT_FALSE(picture::windowExists("camera_urdf"));
            EXPECT_TRUE(picture::windowNames().empty());
        });
    EXPECT_TRUE(ok);
}

// Frames of 64x48 in encodings that the viewer converts before it shows them.
Image frame_of(const char* encoding, std::uint8_t big, std::uint32_t bytes_per_pixel,
               const std::function<std::uint16_t(int r, int c)>& sample) {
    Image m;
    m.encoding = encoding;
    m.width = 64;
    m.height = 48;
    m.is_bigendian = big;
    m.step = m.width * bytes_per_pixel;
    for (int r = 0; r < int(m.height); ++r) {
        for (int c = 0; c < int(m.width); ++c) {
            const std::uint16_t v = sample(r, c);
            if (bytes_per_pixel == 1) {
                m.data.push_back(std::uint8_t(v));
            } else {
                m.data.push_back(std::uint8_t(big ? v >> 8 : v));
                m.data.push_back(std::uint8_t(big ? v : v >> 8));
            }
        }
    }
    return m;
}

TEST(RobotCameraViewer, ShowsSixteenBitBayerAndYuvFrames) {
    bool ok =
        run_viewer<cameras::Camera_urdf>(testsupport::test_domain(), [](const std::atomic<bool>&) {
            Camera cam("/camera_urdf/image_raw");
            ASSERT_TRUE(cam.pub->wait_for_subscriptions(1, 20s));
            const Image frames[] = {
                frame_of("mono16", 1, 2, [](int r, int) { return std::uint16_t(r * 1000); }),
                frame_of(
                    "bayer_grbg16", 0, 2,
                    [](int r, int c) {
                        const char colour = "grbg"[(r % 2) * 2 + c % 2];
                        return std::uint16_t(colour == 'r' ? 60000 : colour == 'g' ? 30000 : 9000);
                    }),
                // U Y V Y: a pair of pixels in 4 bytes, 2 bytes a pixel.
                frame_of(
                    "yuv422", 0, 2,
                    [](int, int c) { return std::uint16_t(c % 2 ? 76 << 8 | 255 : 76 << 8 | 85); }),
            };
            for (const Image& frame : frames) {
                const cv::Mat expected = rosdds::image_to_bgr8(frame);
                cam.pub->publish(frame);
                EXPECT_TRUE(wait_for([&] { return shows("camera_urdf", expected); }))
                    << frame.encoding;
            }
            EXPECT_EQ(cam.pub->get_subscription_count(), 1u);
        });
    EXPECT_TRUE(ok) << "the viewer ended on a frame it should show";
}

TEST(OverheadCameraViewer, ShowsFramesAndReopensWhenClosed) {
    bool ok =
        run_viewer<cameras::Camera_world>(testsupport::test_domain(), [](const std::atomic<bool>&) {
            Camera cam("/camera_world/image_raw");
            ASSERT_TRUE(cam.pub->wait_for_subscriptions(1, 20s));
            cv::Mat maze = solid(300, 300, {255, 255, 255});
            maze(cv::Rect(10, 10, 50, 280)).setTo(cv::Scalar(40, 40, 40));
            cam.pub->publish(rosdds::bgr8_to_image(maze));
            ASSERT_TRUE(wait_for([&] { return shows("camera_world", maze); }));
            int x = -1, y = -1;
            ASSERT_TRUE(picture::windowPosition("camera_world", x, y));
            EXPECT_EQ(x, 0);
            EXPECT_EQ(y, 0);
            save_screen("camera_world.png");

            close_window("camera_world");
            ASSERT_TRUE(wait_for([] { return !picture::windowExists("camera_world"); }));
            cv::Mat blue = solid(150, 120, {255, 0, 0});
            cam.pub->publish(rosdds::bgr8_to_image(blue));
            EXPECT_TRUE(wait_for([&] { return shows("camera_world", blue); }))
                << "the closed window did not come back with the next frame";
            EXPECT_EQ(cam.pub->get_subscription_count(), 1u);
        });
    EXPECT_TRUE(ok);
}

TEST(OverheadCameraViewer, FrameItCannotConvertEndsTheViewer) {
    bool ok = run_viewer<cameras::Camera_world>(
        testsupport::test_domain(), [](const std::atomic<bool>& ended) {
            Camera cam("/camera_world/image_raw");
            ASSERT_TRUE(cam.pub->wait_for_subscriptions(1, 20s));
            Image bad = rosdds::bgr8_to_image(solid(4, 4, {1, 2, 3}));
            bad.encoding = "nv21";
            cam.pub->publish(bad);
            // The viewer leaves its spin by itself; this thread's shutdown is only a safety net.
            EXPECT_TRUE(wait_for([&] { return ended.load(); }));
        });
    EXPECT_FALSE(ok) << "the viewer went on after a frame it could not convert";
}

}  // namespace
