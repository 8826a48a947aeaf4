// The two viewer programs under Xvfb: a test camera publishes frames, the window of the right
// name shows them at its place on the screen; a frame that cannot be shown, or no display,
// ends a viewer with a message. The test reads the screen, so it runs on an X server of its
// own (it starts itself again under xvfb-run), where no other test's windows lie on top.

#include "test_support.h"

#include <rosdds/image.h>
#include <rosdds/rosdds.h>

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>
#include "dds_domain.h"

namespace {

using namespace std::chrono_literals;
using sensor_msgs::msg::Image;

// Makes one QGuiApplication for the whole process on first call and never deletes it. The argc and
// argv it is given are static because Qt keeps references to them for the application's lifetime.
QGuiApplication& app() {
    static int argc = 1;
    static char arg0[] = "test_cameras_programs";
    static char* argv[] = {arg0, nullptr};
    static QGuiApplication* a = new QGuiApplication(argc, argv);
    return *a;
}

struct Viewer : test_support::TestProcess {
    // With display false, the names DISPLAY, WAYLAND_DISPLAY and QT_QPA_PLATFORM are handed to
    // TestProcess. NoDisplayEndsWithAMessage relies on this to start the viewer with no screen.
    Viewer(const char* program, int domain, bool display = true)
        : TestProcess(
              program, {}, domain,
              display ? std::vector<const char*>{}
                      : std::vector<const char*>{"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
    }
};

struct Geometry {
    // The defaults read as "not found": position -1 and width 0. window_geometry reports success
    // only when the width is above 0.
    int x = -1, y = -1, width = 0, height = 0;
    bool viewable = false;  // mapped, and so are its ancestors
};

// The window's place and size as the X server has them, from xwininfo.
bool window_geometry(const char* name, Geometry& g) {
    QProcess xwininfo;
    // Waits up to 10 s for xwininfo. A timeout or a nonzero exit, as when no window has that name,
    // gives false and leaves g untouched.
    xwininfo.start("xwininfo", {"-name", name});
    if (!xwininfo.waitForFinished(10000) || xwininfo.exitCode() != 0) return false;
    const QString out = QString::fromLocal8Bit(xwininfo.readAllStandardOutput());
    // Finds the integer after "label:" and any whitespace in xwininfo's output, or gives -1 when
    // the label is absent. A real coordinate of -1 therefore looks the same as a missing one.
    auto number = [&](const char* label) {
        auto m = QRegularExpression(QString(label) + ":\\s+(-?\\d+)").match(out);
        return m.hasMatch() ? m.captured(1).toInt() : -1;
    };
    g = {number("Absolute upper-left X"), number("Absolute upper-left Y"), number("Width"),
         number("Height"), out.contains("Map State: IsViewable")};
    return g.width > 0;
}

// Publishes `frame` until the named window shows it with the frame's size; false after 20 s.
bool publish_until_shown(rosdds::Publisher<Image>& pub, const cv::Mat& frame, const char* name,
                         Geometry& g) {
    auto end = std::chrono::steady_clock::now() + 20s;
    // Publishes again on each round so that a frame sent before the window existed does not end
    // the wait. Each round costs one xwininfo run plus 50 ms.
    while (std::chrono::steady_clock::now() < end) {
        pub.publish(rosdds::bgr8_to_image(frame));
        if (window_geometry(name, g) && g.width == frame.cols && g.height == frame.rows)
            return true;
        std::this_thread::sleep_for(50ms);
    }
    return false;
}

// The colour on the screen at (x, y), as blue, green, red.
cv::Vec3b screen_pixel(int x, int y) {
    // grabWindow(0) grabs the whole screen. The QRgb value is reordered into blue, green, red to
    // compare with OpenCV's Vec3b.
    QImage shot = app().primaryScreen()->grabWindow(0).toImage();
    QRgb p = shot.pixel(x, y);
    return cv::Vec3b(qBlue(p), qGreen(p), qRed(p));
}

void save_screen(const std::string& file) {
    // Saves a screenshot only when ARENA_ARTIFACTS_DIR is set; otherwise it does nothing.
    if (const char* dir = std::getenv("ARENA_ARTIFACTS_DIR"))
        app().primaryScreen()->grabWindow(0).save(
            QString::fromStdString(std::string(dir) + "/" + file));
}

struct Camera {
    rosdds::Node::SharedPtr node;
    rosdds::Publisher<Image>::SharedPtr pub;
    // rosdds is started in the test's domain before the node, and the publisher keeps a depth of
    // 10.
    Camera(int domain, const char* topic) {
        rosdds::init(domain);
        node = std::make_shared<rosdds::Node>("test_camera");
        pub = node->create_publisher<Image>(topic, 10);
    }
};

void expect_viewer_shows(const char* program, const char* window, int domain, const char* topic,
                         int x, int y) {
    app();
    Viewer viewer(program, domain);
    ASSERT_TRUE(viewer.started());
    Camera cam(domain, topic);
    // Waiting for the viewer's subscription first keeps the frames that follow from going out to
    // no reader.
    ASSERT_TRUE(cam.pub->wait_for_subscriptions(1, 20s)) << program << " never subscribed";
    // The frame is 320x240 in BGR (30,140,250), with its top-left 160x120 quarter blue. The pixel
    // at offset (10,10) falls in the blue quarter. The pixel at (300,200) lies past x 159 and y
    // 119, so it shows the other colour.
    cv::Mat frame(240, 320, CV_8UC3, cv::Scalar(30, 140, 250));
    frame(cv::Rect(0, 0, 160, 120)).setTo(cv::Scalar(255, 0, 0));
    Geometry g;
    ASSERT_TRUE(publish_until_shown(*cam.pub, frame, window, g)) << program << ": " << viewer.err();
    EXPECT_EQ(g.x, x);
    EXPECT_EQ(g.y, y);
    save_screen(std::string(program) + ".png");
    EXPECT_EQ(screen_pixel(g.x + 10, g.y + 10), cv::Vec3b(255, 0, 0));
    EXPECT_EQ(screen_pixel(g.x + 300, g.y + 200), cv::Vec3b(30, 140, 250));
    EXPECT_TRUE(viewer.running());
}

TEST(ViewerPrograms, OverheadCameraAtTheTopLeft) {
    expect_viewer_shows("overheadcam_node", "camera_world", testsupport::test_domain(),
                        "/camera_world/image_raw", 0, 0);
}

TEST(ViewerPrograms, RobotCameraBesideIt) {
    expect_viewer_shows("robotcam_node", "camera_urdf", testsupport::test_domain(),
                        "/camera_urdf/image_raw", 850, 0);
}

// Before any camera publishes, each viewer's window is on the screen at its place.
TEST(ViewerPrograms, WindowsArePlacedBeforeTheFirstFrame) {
    // The expected places: the overhead camera's window at (0,0), the robot camera's at (850,0).
    const struct {
        const char* program;
        const char* window;
        int x, y;
    } viewers[] = {{"overheadcam_node", "camera_world", 0, 0},
                   {"robotcam_node", "camera_urdf", 850, 0}};
    for (const auto& v : viewers) {
        Viewer viewer(v.program, testsupport::test_domain());
        ASSERT_TRUE(viewer.started());
        Geometry g;
        // The wait ends only when the window is viewable and at the right x. y is checked
        // afterwards so that a wrong y is reported with its value.
        EXPECT_TRUE(test_support::wait_for([&] {
            return window_geometry(v.window, g) && g.viewable && g.x == v.x;
        })) << v.program
            << ": no window " << v.window << " on the screen (at " << g.x << ", " << g.y
            << ", viewable " << g.viewable << ") " << viewer.err();
        EXPECT_EQ(g.y, v.y) << v.program;
        save_screen(std::string(v.program) + "_before_frames.png");
        EXPECT_TRUE(viewer.running()) << v.program;
    }
}

TEST(ViewerPrograms, FrameThatCannotBeShownEndsTheViewer) {
    Viewer viewer("robotcam_node", testsupport::test_domain());
    ASSERT_TRUE(viewer.started());
    Camera cam(testsupport::test_domain(), "/camera_urdf/image_raw");
    ASSERT_TRUE(cam.pub->wait_for_subscriptions(1, 20s));
    // A valid 4x4 bgr8 image whose encoding label alone is changed to 16UC1. The viewer must exit
    // with code 1 and name that encoding in its error output.
    Image bad = rosdds::bgr8_to_image(cv::Mat(4, 4, CV_8UC3, cv::Scalar(0)));
    bad.encoding = "16UC1";
    cam.pub->publish(bad);
    ASSERT_TRUE(viewer.finish());
    EXPECT_EQ(viewer.exit_code(), 1);
    EXPECT_NE(viewer.err().find("robotcam_node: cannot convert an image of encoding \"16UC1\""),
              std::string::npos);
}

TEST(ViewerPrograms, FrameWhoseSizesDoNotFitIsDroppedWithAMessage) {
    app();
    Viewer viewer("robotcam_node", testsupport::test_domain());
    ASSERT_TRUE(viewer.started());
    Camera cam(testsupport::test_domain(), "/camera_urdf/image_raw");
    ASSERT_TRUE(cam.pub->wait_for_subscriptions(1, 20s));
    // The width is 1, the height 0xfffffff0 (4294967280), step is left unset and there is one byte
    // of data. The expected message reports rows of 0 bytes against the 1 byte the width needs.
    Image tall;
    tall.encoding = "mono8";
    tall.width = 1;
    tall.height = 0xfffffff0;
    tall.data = {0};
    cam.pub->publish(tall);
    Geometry g;
    // The 80x60 frame published after the bad one appearing on screen shows that the viewer went
    // on after dropping it.
    ASSERT_TRUE(publish_until_shown(*cam.pub, cv::Mat(60, 80, CV_8UC3, cv::Scalar(9, 9, 9)),
                                    "camera_urdf", g))
        << viewer.err();
    EXPECT_TRUE(viewer.running());
    const std::string said =
        "robotcam_node: dropped 1 message on /camera_urdf/image_raw (the last: image "
        "1x4294967280 mono8 has rows of 0 bytes, fewer than the 1 its width needs)";
    EXPECT_TRUE(test_support::wait_for([&] {
        QCoreApplication::processEvents();  // the process's error output is read in events
        return viewer.err().find(said) != std::string::npos;
    })) << viewer.err();
}

TEST(ViewerPrograms, NoDisplayEndsWithAMessage) {
    // Started without a display, the overhead viewer must end by itself with code 1 and the
    // "picture: no display" message.
    Viewer viewer("overheadcam_node", testsupport::test_domain(), false);
    ASSERT_TRUE(viewer.started());
    ASSERT_TRUE(viewer.finish());
    EXPECT_EQ(viewer.exit_code(), 1);
    EXPECT_NE(viewer.err().find("overheadcam_node: picture: no display"), std::string::npos)
        << viewer.err();
}

}  // namespace

int main(int argc, char** argv) {
    // The first run sets CAMERA_TEST_OWN_DISPLAY so that its copy under xvfb-run does not start
    // xvfb-run again. "-a" picks a free server number, and the screen is 1920x1080 at 24 bits.
    if (!std::getenv("CAMERA_TEST_OWN_DISPLAY")) {
        setenv("CAMERA_TEST_OWN_DISPLAY", "1", 1);
        std::vector<char*> args = {const_cast<char*>("xvfb-run"), const_cast<char*>("-a"),
                                   const_cast<char*>("-s"),
                                   const_cast<char*>("-screen 0 1920x1080x24")};
        args.insert(args.end(), argv, argv + argc);
        args.push_back(nullptr);
        // execvp returns only when it fails. The tests then run on whatever display the
        // environment already gives.
        execvp("xvfb-run", args.data());
        std::perror("test_cameras_programs: cannot run xvfb-run; using the display as it is");
    }
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
