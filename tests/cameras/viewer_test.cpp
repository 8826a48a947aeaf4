// The viewer classes under Xvfb, in this process: a test publisher sends frames, the window
// appears with its name, at its place, showing the picture; closing it ends the robot camera's
// subscription, and brings the overhead camera's window back with the next frame.

#include "camera_urdf.h"
#include "camera_viewer.h"
#include "camera_world.h"
#include "raw_sertype.h"
#include "test_support.h"

#include <picture/picture.h>
#include <rosdds/image.h>
#include <rosdds/rosdds.h>

#include <dds/dds.h>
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
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <sys/mman.h>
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
// is told when the spin has ended, and may read the viewer's drop count. True when the spin
// ended without a failure.
template <class Viewer>
using Script = std::function<void(const Viewer& viewer, const std::atomic<bool>& spin_ended)>;
template <class Viewer>
bool run_viewer(int domain, const Script<Viewer>& script) {
    picture::namedWindow(Viewer::window_name);
    picture::moveWindow(Viewer::window_name, Viewer::window_x, Viewer::window_y);
    rosdds::init(domain);
    bool failed;
    {
        Viewer viewer;
        std::atomic<bool> ended{false};
        std::thread player([&] {
            script(viewer, ended);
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
        run_viewer<cameras::Camera_urdf>(testsupport::test_domain(), [](const auto&, const auto&) {
            Camera cam("/camera_urdf/image_raw");
            ASSERT_TRUE(cam.pub->wait_for_subscriptions(1, 20s));
            // Made, shown and placed before the first frame.
            EXPECT_TRUE(picture::windowExists("camera_urdf"));
            EXPECT_TRUE(picture::windowVisible("camera_urdf"));
            int x0 = -1, y0 = -1;
            EXPECT_TRUE(picture::windowPosition("camera_urdf", x0, y0));
            EXPECT_EQ(x0, 850);
            EXPECT_EQ(y0, 0);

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
    bool ok = run_viewer<cameras::Camera_urdf>(testsupport::test_domain(), [](const auto&,
                                                                              const auto&) {
        Camera cam("/camera_urdf/image_raw");
        ASSERT_TRUE(cam.pub->wait_for_subscriptions(1, 20s));
        const Image frames[] = {
            frame_of("mono16", 1, 2, [](int r, int) { return std::uint16_t(r * 1000); }),
            frame_of("bayer_grbg16", 0, 2,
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
            EXPECT_TRUE(wait_for([&] { return shows("camera_urdf", expected); })) << frame.encoding;
        }
        EXPECT_EQ(cam.pub->get_subscription_count(), 1u);
    });
    EXPECT_TRUE(ok) << "the viewer ended on a frame it should show";
}

TEST(OverheadCameraViewer, ShowsFramesAndReopensWhenClosed) {
    bool ok =
        run_viewer<cameras::Camera_world>(testsupport::test_domain(), [](const auto&, const auto&) {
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
        testsupport::test_domain(), [](const auto&, const std::atomic<bool>& ended) {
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

// The bytes of an Image sample as a peer puts them on the wire (plain little-endian CDR),
// claiming whatever sizes it likes.
using Bytes = std::vector<std::uint8_t>;
struct Cdr {
    Bytes bytes{0x00, 0x01, 0x00, 0x00};
    void align(std::size_t n) {
        while ((bytes.size() - 4) % n) bytes.push_back(0);
    }
    void u32(std::uint32_t v) {
        align(4);
        for (int i = 0; i < 4; ++i) bytes.push_back(std::uint8_t(v >> (8 * i)));
    }
    void text(const std::string& t) {
        u32(std::uint32_t(t.size() + 1));
        bytes.insert(bytes.end(), t.begin(), t.end());
        bytes.push_back(0);
    }
};

// An Image sample up to its data's length field, which is left to the caller.
Cdr image_head(const char* encoding, std::uint32_t width, std::uint32_t height,
               std::uint32_t step) {
    Cdr c;
    c.u32(12);  // stamp
    c.u32(0);
    c.text("camera");
    c.u32(height);
    c.u32(width);
    c.text(encoding);
    c.bytes.push_back(0);  // is_bigendian
    c.u32(step);
    return c;
}

Bytes image_sample(const char* encoding, std::uint32_t width, std::uint32_t height,
                   std::uint32_t step, const Bytes& data) {
    Cdr c = image_head(encoding, width, height, step);
    c.u32(std::uint32_t(data.size()));
    c.bytes.insert(c.bytes.end(), data.begin(), data.end());
    return c.bytes;
}

Bytes bgr8_sample(const cv::Mat& bgr) {
    const Image m = rosdds::bgr8_to_image(bgr);
    return image_sample("bgr8", m.width, m.height, m.step, m.data);
}

// Cut inside the data's length (256: bytes 00 01 00 00), after its first byte, and padded with
// zeros to a whole word, as the sample's padding does: a frame of 16x16 with no data.
Bytes cut_in_its_length() {
    Cdr c = image_head("mono8", 16, 16, 16);
    c.bytes.push_back(0x00);
    c.align(4);
    return c.bytes;
}

struct BadFrame {
    const char* what;
    Bytes sample;
    const char* why;  // in the drop's reason
};

std::vector<BadFrame> bad_frames() {
    const std::uint32_t all = 0xffffffff;
    return {
        {"tall, one byte", image_sample("mono8", 1, 0xfffffff0, 0, Bytes(1)), "rows of 0 bytes"},
        {"cut in its length", cut_in_its_length(), "needs 256 bytes of data, not 0"},
        {"rows too short", image_sample("rgb8", 4, 2, 8, Bytes(16)), "fewer than the 12"},
        {"data too short", image_sample("bgr8", 4, 4, 12, Bytes(47)), "needs 48 bytes"},
        {"data too long", image_sample("mono8", 4, 4, 4, Bytes(17)), "not 17"},
        {"width x height past int", image_sample("mono8", 65536, 65536, 65536, Bytes(16)),
         "needs 4294967296 bytes"},
        {"width x height x 8 past size_t", image_sample("rgba16", all, all, all, Bytes(8)),
         "fewer than the 34359738360"},
        {"step x height past 32 bits", image_sample("mono8", 1, all, all, Bytes(4)),
         "needs 18446744065119617025 bytes"},
        {"no width", image_sample("mono8", 0, 4, 0, {}), "no pixels"},
        {"no height", image_sample("bgr8", 4, 0, 12, {}), "no pixels"},
        {"odd yuv422", image_sample("yuv422", 3, 2, 6, Bytes(12)), "odd width"},
    };
}

dds_qos_t* peer_qos() {
    dds_qos_t* q = dds_create_qos();
    dds_qset_reliability(q, DDS_RELIABILITY_RELIABLE, DDS_SECS(10));
    dds_qset_history(q, DDS_HISTORY_KEEP_ALL, DDS_LENGTH_UNLIMITED);
    return q;
}

// A peer that writes raw samples on an image topic (the library's raw type: no encoding by
// Cyclone), in a participant of its own.
class RawCamera {
public:
    RawCamera(int domain, const char* topic) {
        participant_ = dds_create_participant(domain, nullptr, nullptr);
        const dds_entity_t t =
            rosdds::detail::create_raw_topic(participant_, (std::string("rt") + topic).c_str(),
                                             "sensor_msgs::msg::dds_::Image_", &type_);
        dds_qos_t* q = peer_qos();
        writer_ = dds_create_writer(participant_, t, q, nullptr);
        dds_delete_qos(q);
    }
    ~RawCamera() { dds_delete(participant_); }
    RawCamera(const RawCamera&) = delete;
    RawCamera& operator=(const RawCamera&) = delete;

    bool matched() const {
        return writer_ > 0 && wait_for([&] {
                   dds_publication_matched_status_t st{};
                   dds_get_publication_matched_status(writer_, &st);
                   return st.current_count >= 1;
               });
    }
    void send(const Bytes& b) const {
        EXPECT_EQ(dds_writecdr(writer_, rosdds::detail::raw_sample(type_, b.data(), b.size())),
                  DDS_RETCODE_OK);
    }

private:
    dds_entity_t participant_ = 0;
    dds_entity_t writer_ = 0;
    const ddsi_sertype* type_ = nullptr;
};

// Each sample is a whole Image, as the library decodes it, whose sizes do not fit.
TEST(BadFrames, DecodeAndDoNotFit) {
    for (const BadFrame& bad : bad_frames()) {
        rosdds::ImageFrame f;
        ASSERT_TRUE(rosdds::detail::image_frame_from_cdr(bad.sample.data(), bad.sample.size(), f))
            << bad.what;
        try {
            rosdds::checked_channels(f);
            ADD_FAILURE() << bad.what << " fits";
        } catch (const rosdds::DropMessage& e) {
            EXPECT_NE(std::string(e.what()).find(bad.why), std::string::npos) << e.what();
        }
    }
}

// Each bad frame from a peer is dropped and counted, and the good frame after it shows.
template <class Viewer>
void expect_bad_frames_dropped(const char* topic) {
    const int domain = testsupport::test_domain();
    bool ok = run_viewer<Viewer>(domain, [&](const Viewer& viewer, const std::atomic<bool>& ended) {
        RawCamera cam(domain, topic);
        ASSERT_TRUE(cam.matched());
        std::uint64_t dropped = 0;
        int shade = 0;
        for (const BadFrame& bad : bad_frames()) {
            SCOPED_TRACE(bad.what);
            cam.send(bad.sample);
            const cv::Mat good = solid(40 + shade, 30, {double(shade), 90, 200});
            shade += 10;
            cam.send(bgr8_sample(good));
            EXPECT_TRUE(wait_for([&] { return shows(Viewer::window_name, good) || ended; }));
            ASSERT_FALSE(ended.load()) << "the viewer ended on a frame it should drop";
            EXPECT_EQ(viewer.dropped_frames(), ++dropped);
        }
    });
    EXPECT_TRUE(ok);
}

TEST(RobotCameraViewer, FramesWhoseSizesDoNotFitAreDropped) {
    expect_bad_frames_dropped<cameras::Camera_urdf>("/camera_urdf/image_raw");
}

TEST(OverheadCameraViewer, FramesWhoseSizesDoNotFitAreDropped) {
    expect_bad_frames_dropped<cameras::Camera_world>("/camera_world/image_raw");
}

// Wider than Qt holds in one image, though the frame's sizes fit (256 MiB of pixels, mapped
// and never touched): dropped, and the window does not keep the frame.
TEST(OverheadCameraViewer, FrameTooWideForQtIsDroppedAndLetGo) {
    rosdds::init(testsupport::test_domain());
    picture::namedWindow(cameras::Camera_world::window_name);
    {
        cameras::Camera_world viewer;
        const std::size_t bytes = std::size_t(1) << 28;
        void* map =
            mmap(nullptr, bytes, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        ASSERT_NE(map, MAP_FAILED);
        const std::shared_ptr<const void> pixels(
            map, [bytes](const void* p) { munmap(const_cast<void*>(p), bytes); });
        struct Wide {
            const char* encoding;
            std::uint32_t width;
        };
        for (const Wide& w : {Wide{"rgba8", 1u << 26}, Wide{"mono8", (1u << 28) - 1}}) {
            rosdds::ImageFrame f;
            f.encoding = w.encoding;
            f.width = w.width;
            f.height = 1;
            f.step = std::uint32_t(bytes - (w.width & 1));
            f.data = static_cast<const std::uint8_t*>(map);
            f.size = f.step;
            f.pixels = pixels;
            try {
                viewer.get_range(f);
                ADD_FAILURE() << w.encoding << " shown";
            } catch (const rosdds::DropMessage& e) {
                EXPECT_NE(std::string(e.what()).find("too large to show"), std::string::npos)
                    << e.what();
            }
            f.pixels.reset();
            picture::waitKey(10);
            EXPECT_EQ(pixels.use_count(), 1) << w.encoding << ": the frame was kept";
        }
        const cv::Mat good = solid(64, 48, {10, 200, 30});
        viewer.get_range(rosdds::bgr8_to_image(good));
        EXPECT_TRUE(wait_for([&] {
            picture::waitKey(10);
            return shows(cameras::Camera_world::window_name, good);
        }));
    }
    picture::destroyAllWindows();
    picture::waitKey(10);
    rosdds::shutdown();
}

}  // namespace
