// The image converter: every supported encoding to BGR, and the frames it must refuse; the
// in-place reader of serialized images.

#include <rosdds/image.h>
#include <rosdds/rosdds.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

sensor_msgs::msg::Image image(const std::string& encoding, std::uint32_t w, std::uint32_t h,
                              std::uint32_t step, std::vector<std::uint8_t> data) {
    sensor_msgs::msg::Image m;
    m.encoding = encoding;
    m.width = w;
    m.height = h;
    m.step = step;
    m.data = std::move(data);
    return m;
}

cv::Vec3b at(const cv::Mat& m, int r, int c) { return m.at<cv::Vec3b>(r, c); }

// One 2x1 picture (a red pixel, then a dark blue one) in each encoding.
TEST(ImageToBgr8, EveryEncodingGivesTheSamePixels) {
    struct Case {
        const char* encoding;
        std::uint32_t step;
        std::vector<std::uint8_t> data;
    };
    const Case cases[] = {
        {"bgr8", 6, {0, 0, 255, 100, 0, 0}},
        {"rgb8", 6, {255, 0, 0, 0, 0, 100}},
        {"bgra8", 8, {0, 0, 255, 7, 100, 0, 0, 9}},
        {"rgba8", 8, {255, 0, 0, 7, 0, 0, 100, 9}},
    };
    for (const Case& c : cases) {
        cv::Mat bgr = rosdds::image_to_bgr8(image(c.encoding, 2, 1, c.step, c.data));
        ASSERT_EQ(bgr.type(), CV_8UC3) << c.encoding;
        ASSERT_EQ(bgr.size(), cv::Size(2, 1)) << c.encoding;
        EXPECT_EQ(at(bgr, 0, 0), cv::Vec3b(0, 0, 255)) << c.encoding;
        EXPECT_EQ(at(bgr, 0, 1), cv::Vec3b(100, 0, 0)) << c.encoding;
    }
}

TEST(ImageToBgr8, MonoBecomesGrey) {
    cv::Mat bgr = rosdds::image_to_bgr8(image("mono8", 2, 1, 2, {0, 200}));
    EXPECT_EQ(at(bgr, 0, 1), cv::Vec3b(200, 200, 200));
}

// Rows padded beyond width * channels: the padding is skipped, and the copy owns its data.
TEST(ImageToBgr8, PaddedRowsAreRead) {
    auto msg = image("bgr8", 1, 2, 4, {1, 2, 3, 0xEE, 4, 5, 6, 0xEE});
    cv::Mat bgr = rosdds::image_to_bgr8(msg);
    msg.data.assign(msg.data.size(), 0);
    EXPECT_EQ(at(bgr, 0, 0), cv::Vec3b(1, 2, 3));
    EXPECT_EQ(at(bgr, 1, 0), cv::Vec3b(4, 5, 6));
    EXPECT_TRUE(bgr.isContinuous());
}

TEST(ImageToBgr8, RefusesWhatItCannotConvert) {
    struct Case {
        sensor_msgs::msg::Image msg;
        const char* why;
    };
    const Case cases[] = {
        {image("yuv422", 2, 1, 4, {0, 0, 0, 0}), "encoding \"yuv422\""},
        {image("16UC1", 1, 1, 2, {0, 0}), "only rgb8, bgr8"},
        {image("", 1, 1, 3, {0, 0, 0}), "encoding \"\""},
        {image("bgr8", 0, 0, 0, {}), "no pixels"},
        {image("bgr8", 2, 2, 6, {1, 2, 3}), "needs 12 bytes"},
        {image("bgr8", 2, 1, 6, std::vector<std::uint8_t>(7)), "not 7"},
        {image("rgba8", 2, 1, 6, std::vector<std::uint8_t>(6)), "fewer than the 8"},
    };
    for (const Case& c : cases) {
        try {
            rosdds::image_to_bgr8(c.msg);
            ADD_FAILURE() << "converted " << c.msg.encoding;
        } catch (const rosdds::Error& e) {
            EXPECT_NE(std::string(e.what()).find(c.why), std::string::npos) << e.what();
        }
    }
}

TEST(Bgr8ToImage, RoundTripsAndRefusesOtherTypes) {
    cv::Mat big(3, 4, CV_8UC3);
    cv::randu(big, 0, 255);
    cv::Mat part = big(cv::Rect(1, 1, 2, 2));  // not continuous
    std_msgs::msg::Header h;
    h.frame_id = "camera";
    auto msg = rosdds::bgr8_to_image(part, h);
    EXPECT_EQ(msg.encoding, "bgr8");
    EXPECT_EQ(msg.width, 2u);
    EXPECT_EQ(msg.height, 2u);
    EXPECT_EQ(msg.step, 6u);
    EXPECT_EQ(msg.header.frame_id, "camera");
    cv::Mat back = rosdds::image_to_bgr8(msg);
    EXPECT_EQ(cv::norm(back, part, cv::NORM_INF), 0.0);
    EXPECT_THROW(rosdds::bgr8_to_image(cv::Mat(2, 2, CV_8UC1)), rosdds::Error);
}

// A serialized 2x1 rgb8 Image (frame "cam", stamp 7 s 9 ns) in either byte order.
std::vector<std::uint8_t> serialized_image(std::uint8_t encapsulation, bool big) {
    std::vector<std::uint8_t> b = {0, encapsulation, 0, 0};
    auto u32 = [&](std::uint32_t v) {
        for (int i = 0; i < 4; ++i) b.push_back(std::uint8_t(v >> (big ? 24 - 8 * i : 8 * i)));
    };
    auto text = [&](const std::string& t) {
        u32(std::uint32_t(t.size() + 1));
        b.insert(b.end(), t.begin(), t.end());
        b.push_back(0);
    };
    auto align4 = [&] {
        while ((b.size() - 4) % 4) b.push_back(0);
    };
    u32(7), u32(9), text("cam");
    u32(1), u32(2), text("rgb8");
    b.push_back(0);  // is_bigendian
    align4(), u32(6), u32(6);
    for (std::uint8_t v : {1, 2, 3, 4, 5, 6}) b.push_back(v);
    return b;
}

TEST(ImageFromCdr, ReadsEitherByteOrderInPlace) {
    const struct {
        std::uint8_t encapsulation;
        bool big;
    } cases[] = {{0x01, false}, {0x00, true}, {0x07, false}, {0x06, true}};
    for (const auto& c : cases) {
        const std::vector<std::uint8_t> bytes = serialized_image(c.encapsulation, c.big);
        rosdds::ImageFrame f;
        ASSERT_TRUE(rosdds::detail::image_frame_from_cdr(bytes.data(), bytes.size(), f))
            << int(c.encapsulation);
        EXPECT_EQ(f.header.stamp.sec, 7);
        EXPECT_EQ(f.header.stamp.nanosec, 9u);
        EXPECT_EQ(f.header.frame_id, "cam");
        EXPECT_EQ(f.width, 2u);
        EXPECT_EQ(f.height, 1u);
        EXPECT_EQ(f.encoding, "rgb8");
        EXPECT_EQ(f.step, 6u);
        ASSERT_EQ(f.size, 6u);
        EXPECT_EQ(f.data, bytes.data() + bytes.size() - 6);
        EXPECT_EQ(rosdds::checked_channels(f), 3);
    }
}

TEST(ImageFromCdr, RefusesWhatDoesNotRead) {
    const std::vector<std::uint8_t> good = serialized_image(0x01, false);
    auto refused = [](std::vector<std::uint8_t> bytes) {
        rosdds::ImageFrame f;
        return !rosdds::detail::image_frame_from_cdr(bytes.data(), bytes.size(), f);
    };
    for (std::size_t cut = 0; cut < good.size(); ++cut)
        EXPECT_TRUE(refused({good.begin(), good.begin() + std::ptrdiff_t(cut)})) << cut;
    std::vector<std::uint8_t> bytes = good;
    bytes[1] = 0x02;  // a parameter list, not plain CDR
    EXPECT_TRUE(refused(bytes));
    bytes = good;
    bytes[12] = 0xff;  // the frame name's length runs past the end
    EXPECT_TRUE(refused(bytes));
    bytes = good;
    bytes[19] = 'x';  // the frame name without its NUL
    EXPECT_TRUE(refused(bytes));
    bytes = good;
    bytes[bytes.size() - 10] = 0xff, bytes[bytes.size() - 9] = 0xff;  // pixels past the end
    EXPECT_TRUE(refused(bytes));
}

}  // namespace
