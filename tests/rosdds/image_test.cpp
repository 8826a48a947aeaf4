// The image converter: every supported encoding to BGR, and the frames it must refuse; the
// in-place reader of serialized images.

#include <rosdds/image.h>
#include <rosdds/rosdds.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Sets only the fields the converter reads; the header keeps its defaults, and is_bigendian stays
// false (little-endian) unless a test sets it afterwards.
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

// Reads three bytes at row r, column c, so it fits only CV_8UC3 results; the tests assert that
// type before calling it.
cv::Vec3b at(const cv::Mat& m, int r, int c) { return m.at<cv::Vec3b>(r, c); }

// One 2x1 picture (a red pixel, then a dark blue one) in each encoding.
TEST(ImageToBgr8, EveryEncodingGivesTheSamePixels) {
    struct Case {
        const char* encoding;
        std::uint32_t step;
        std::vector<std::uint8_t> data;
    };
    // Every case encodes the same two pixels, BGR (0,0,255) then (100,0,0). The step is width
    // times bytes per pixel with no padding. The alpha bytes 7 and 9 must be dropped.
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
    // The mono8 sample 200 is copied into all three channels.
    cv::Mat bgr = rosdds::image_to_bgr8(image("mono8", 2, 1, 2, {0, 200}));
    EXPECT_EQ(at(bgr, 0, 1), cv::Vec3b(200, 200, 200));
}

// Bytes of 16-bit samples in the byte order that is_bigendian names.
std::vector<std::uint8_t> u16(std::initializer_list<std::uint16_t> values, bool big) {
    // Each sample becomes two bytes, high byte first when big. For example, 0x8000 gives
    // {0x80,0x00} in big-endian and {0x00,0x80} in little-endian.
    std::vector<std::uint8_t> b;
    for (std::uint16_t v : values) {
        b.push_back(std::uint8_t(big ? v >> 8 : v));
        b.push_back(std::uint8_t(big ? v : v >> 8));
    }
    return b;
}

// The converter as the ROS image bridge converts to bgr8: 16-bit samples scaled by 255/65535
// (so 0xFF00 is 254, 0x8000 is 128, 0x0080 is 0), YUV by BT.601 (video range).
TEST(ImageToBgr8, WiderFormatsGiveTheBridgesPixels) {
    struct Case {
        const char* encoding;
        bool big;
        std::uint32_t width, height, step;
        std::vector<std::uint8_t> data;
        std::vector<cv::Vec3b> bgr;  // row by row
        double tolerance;
    };
    const cv::Vec3b white(255, 255, 255), grey(128, 128, 128);
    // Gives the same samples in little- and big-endian order, so each 16-bit layout is checked in
    // both byte orders.
    auto both = [&](std::initializer_list<std::uint16_t> v) {
        return std::pair{u16(v, false), u16(v, true)};
    };
    const auto mono = both({0xFFFF, 0x8000});
    const auto rgb = both({0xFFFF, 0, 0x8000, 0, 0xFF00, 0x0080});
    const auto bgr = both({0x8000, 0, 0xFFFF, 0x0080, 0xFF00, 0});
    const auto rgba = both({0xFFFF, 0, 0x8000, 7, 0, 0xFF00, 0x0080, 9});
    const auto bgra = both({0x8000, 0, 0xFFFF, 7, 0x0080, 0xFF00, 0, 9});
    // Worked for rgb16: the first pixel is R=0xFFFF→255, G=0, B=0x8000→128, giving BGR
    // (128,0,255). The second is R=0, G=0xFF00→254, B=0x0080→0, giving (0,254,0). The other
    // layouts only reorder the same samples.
    const std::vector<cv::Vec3b> colours = {{128, 0, 255}, {0, 254, 0}};
    // In the padded mono16 case each 6-byte row holds two samples and one 2-byte pad. Row two's
    // 0x0080 and 0xFF00 must give 0 and 254. The yuv422 cases allow a difference of 1 for
    // rounding; in video range Y=200 gives (200−16)·255/219 ≈ 214.
    const Case cases[] = {
        {"mono16", false, 2, 1, 4, mono.first, {white, grey}, 0},
        {"mono16", true, 2, 1, 4, mono.second, {white, grey}, 0},
        // Rows of 6 bytes, the last 2 padding.
        {"mono16",
         false,
         2,
         2,
         6,
         u16({0xFFFF, 0x8000, 0xBEEF, 0x0080, 0xFF00, 0xBEEF}, false),
         {white, grey, {0, 0, 0}, {254, 254, 254}},
         0},
        {"rgb16", false, 2, 1, 12, rgb.first, colours, 0},
        {"rgb16", true, 2, 1, 12, rgb.second, colours, 0},
        {"bgr16", false, 2, 1, 12, bgr.first, colours, 0},
        {"bgr16", true, 2, 1, 12, bgr.second, colours, 0},
        {"rgba16", false, 2, 1, 16, rgba.first, colours, 0},
        {"rgba16", true, 2, 1, 16, rgba.second, colours, 0},
        {"bgra16", false, 2, 1, 16, bgra.first, colours, 0},
        {"bgra16", true, 2, 1, 16, bgra.second, colours, 0},
        // U Y0 V Y1 and Y0 U Y1 V: grey 200 and 50, then pure red and pure blue.
        {"yuv422",
         false,
         4,
         1,
         8,
         {128, 200, 128, 50, 85, 76, 255, 76},
         {{214, 214, 214}, {40, 40, 40}, {0, 0, 255}, {0, 0, 255}},
         1},
        {"yuv422",
         false,
         2,
         2,
         6,
         {255, 29, 107, 29, 0xEE, 0xEE, 128, 200, 128, 50, 0xEE, 0xEE},
         {{255, 0, 0}, {255, 0, 0}, {214, 214, 214}, {40, 40, 40}},
         1},
        {"yuv422_yuy2",
         false,
         4,
         1,
         8,
         {200, 128, 50, 128, 76, 85, 76, 255},
         {{214, 214, 214}, {40, 40, 40}, {0, 0, 255}, {0, 0, 255}},
         1},
    };
    // Expected pixels are listed row by row, so pixel i sits at row i/width, column i%width; with
    // width 4, i=2 is row 0, column 2. A pixel passes when its largest channel difference is
    // within the tolerance.
    for (const Case& c : cases) {
        const std::string what = std::string(c.encoding) + (c.big ? " big-endian" : "") + " " +
                                 std::to_string(c.width) + "x" + std::to_string(c.height);
        auto msg = image(c.encoding, c.width, c.height, c.step, c.data);
        msg.is_bigendian = c.big;
        const cv::Mat out = rosdds::image_to_bgr8(msg);
        ASSERT_EQ(out.type(), CV_8UC3) << what;
        ASSERT_EQ(out.size(), cv::Size(int(c.width), int(c.height))) << what;
        for (std::size_t i = 0; i < c.bgr.size(); ++i) {
            const cv::Vec3b got = at(out, int(i / c.width), int(i % c.width));
            EXPECT_LE(cv::norm(cv::Vec3d(got) - cv::Vec3d(c.bgr[i]), cv::NORM_INF), c.tolerance)
                << what << " pixel " << i << ": " << got << ", not " << c.bgr[i];
        }
    }
}

// A 4x4 picture of one colour (red 200, green 100, blue 50) laid out in each Bayer pattern,
// whose two letters per row name the colours of the first two rows' pixels: demosaiced, every
// pixel has that colour again. 16-bit samples are the 8-bit ones times 257.
TEST(ImageToBgr8, BayerPatternsGiveTheirColours) {
    // The colour at (r,c) is pattern[(r%2)*2 + c%2]; for rggb, r=1, c=0 gives index 2, 'g'. The
    // 8-bit big-endian run is skipped because single bytes have no byte order. Each row gets 2
    // padding bytes, so the step is 6 for 8-bit and 10 for 16-bit. Samples times 257 map back
    // exactly, since 200·257·255/65535 = 200. The expected Vec3b(50,100,200) is in BGR order.
    for (const char* pattern : {"rggb", "bggr", "gbrg", "grbg"}) {
        for (int bits : {8, 16}) {
            for (bool big : {false, true}) {
                if (bits == 8 && big) continue;
                const int bytes = bits / 8;
                std::vector<std::uint8_t> data;
                for (int r = 0; r < 4; ++r) {
                    for (int c = 0; c < 4; ++c) {
                        const char colour = pattern[(r % 2) * 2 + c % 2];
                        const std::uint16_t v = colour == 'r' ? 200 : colour == 'g' ? 100 : 50;
                        if (bytes == 1) {
                            data.push_back(std::uint8_t(v));
                        } else {
                            const auto two = u16({std::uint16_t(v * 257)}, big);
                            data.insert(data.end(), two.begin(), two.end());
                        }
                    }
                    data.insert(data.end(), 2, 0xEE);  // row padding
                }
                const std::string encoding = std::string("bayer_") + pattern + std::to_string(bits);
                auto msg = image(encoding, 4, 4, 4 * bytes + 2, data);
                msg.is_bigendian = big;
                const cv::Mat out = rosdds::image_to_bgr8(msg);
                ASSERT_EQ(out.size(), cv::Size(4, 4)) << encoding;
                for (int r = 0; r < 4; ++r)
                    for (int c = 0; c < 4; ++c)
                        EXPECT_EQ(at(out, r, c), cv::Vec3b(50, 100, 200))
                            << encoding << (big ? " big-endian" : "") << " at " << r << "," << c;
            }
        }
    }
}

// Rows padded beyond width * channels: the padding is skipped, and the copy owns its data.
TEST(ImageToBgr8, PaddedRowsAreRead) {
    // A step of 4 with 3 bytes per pixel leaves one padding byte per row. Zeroing msg.data after
    // converting shows the result does not point into the message buffer. isContinuous shows the
    // padding was not carried over.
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
    // Each case pairs a frame with a fragment its error text must contain. Several fragments carry
    // a computed size: rgb16 2x2 needs 2 rows × 12 = 24 bytes but has 23, bayer_rggb16 2x2 with
    // step 4 needs 8, and rgba8 width 2 needs a step of 2 × 4 = 8.
    const Case cases[] = {
        {image("nv21", 2, 1, 4, {0, 0, 0, 0}), "encoding \"nv21\""},
        {image("16UC1", 1, 1, 2, {0, 0}), "only rgb8, bgr8"},
        {image("32FC1", 1, 1, 4, {0, 0, 0, 0}), "yuv422_yuy2 are supported"},
        {image("yuv422", 3, 1, 6, std::vector<std::uint8_t>(6)), "odd width"},
        {image("mono16", 2, 1, 3, std::vector<std::uint8_t>(3)), "fewer than the 4"},
        {image("rgb16", 2, 2, 12, std::vector<std::uint8_t>(23)), "needs 24 bytes"},
        {image("bayer_rggb16", 2, 2, 4, std::vector<std::uint8_t>(7)), "needs 8 bytes"},
        {image("", 1, 1, 3, {0, 0, 0}), "encoding \"\""},
        {image("bgr8", 0, 0, 0, {}), "no pixels"},
        {image("bgr8", 2, 2, 6, {1, 2, 3}), "needs 12 bytes"},
        {image("bgr8", 2, 1, 6, std::vector<std::uint8_t>(7)), "not 7"},
        {image("rgba8", 2, 1, 6, std::vector<std::uint8_t>(6)), "fewer than the 8"},
    };
    for (const Case& c : cases) {
        // Returning normally is recorded by ADD_FAILURE. An exception other than rosdds::Error
        // would leave the loop and fail the test.
        try {
            rosdds::image_to_bgr8(c.msg);
            ADD_FAILURE() << "converted " << c.msg.encoding;
        } catch (const rosdds::Error& e) {
            EXPECT_NE(std::string(e.what()).find(c.why), std::string::npos) << e.what();
        }
    }
}

TEST(Bgr8ToImage, RoundTripsAndRefusesOtherTypes) {
    // part is a 2x2 view into a 3x4 matrix whose rows are 12 bytes apart, so bgr8_to_image must
    // pack the rows to a step of 6 rather than keep the parent's stride.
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
    // A single-channel matrix is not bgr8 and must be refused.
    EXPECT_THROW(rosdds::bgr8_to_image(cv::Mat(2, 2, CV_8UC1)), rosdds::Error);
}

// A serialized 2x1 rgb8 Image (frame "cam", stamp 7 s 9 ns) in either byte order.
std::vector<std::uint8_t> serialized_image(std::uint8_t encapsulation, bool big) {
    // The first 4 bytes are the encapsulation header, with its second byte choosing the kind.
    // Strings are a length that counts the NUL, then the text and the NUL.
    std::vector<std::uint8_t> b = {0, encapsulation, 0, 0};
    auto u32 = [&](std::uint32_t v) {
        for (int i = 0; i < 4; ++i) b.push_back(std::uint8_t(v >> (big ? 24 - 8 * i : 8 * i)));
    };
    auto text = [&](const std::string& t) {
        u32(std::uint32_t(t.size() + 1));
        b.insert(b.end(), t.begin(), t.end());
        b.push_back(0);
    };
    // Alignment counts from the end of the header, hence size − 4. At this point the buffer is 38
    // bytes, the body offset is 34, and 2 zeros bring it to 40.
    auto align4 = [&] {
        while ((b.size() - 4) % 4) b.push_back(0);
    };
    // The order is stamp seconds, nanoseconds and frame name, then height 1 before width 2, then
    // the encoding. The name's length field starts at offset 12 and "cam\0" fills offsets 16 to
    // 19; RefusesWhatDoesNotRead corrupts these positions.
    u32(7), u32(9), text("cam");
    u32(1), u32(2), text("rgb8");
    b.push_back(0);  // is_bigendian
    // The step goes at offset 40 and the data length at 44, and the 6 pixel bytes fill offsets 48
    // to 53. The total is 54 bytes.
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
        // The pixels are not copied: f.data must point at the last 6 bytes of the input buffer.
        // The buffer therefore has to outlive f.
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
    // Every strict prefix, including the empty one, must be refused rather than read short.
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
    // Offsets 44 and 45 are the low bytes of the little-endian data length. Setting them to 0xff
    // claims 65535 pixel bytes where 6 remain.
    bytes[bytes.size() - 10] = 0xff, bytes[bytes.size() - 9] = 0xff;  // pixels past the end
    EXPECT_TRUE(refused(bytes));
}

}  // namespace
