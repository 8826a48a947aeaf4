/*
 * Converts ROS Image messages, or an ImageFrame that points at their pixels in place, to 8-bit BGR
 * OpenCV matrices, and converts a BGR matrix back to an image message. Each conversion looks the
 * encoding up in a fixed table giving the channel count, sample depth and cvtColor code, then
 * checks that width, height, step and data size agree. It wraps 8-bit rows without copying, or
 * copies 16-bit rows into aligned samples in native byte order. It then converts to BGR and scales
 * 16-bit values down to 8 bits.
 */
#include <rosdds/image.h>
#include <rosdds/rosdds.h>

#include <opencv2/imgproc.hpp>

#include <cstdint>
#include <cstring>
#include <string>

namespace rosdds {
namespace {

// A to_bgr value that makes frame_to_bgr8 clone the rows instead of calling cvtColor.
constexpr int kSameRows = -1;  // the rows are BGR already

// What the ROS image bridge turns into bgr8. OpenCV names a Bayer pattern by the second row's
// second and third pixels, so ROS's rggb is OpenCV's BG, and so on.
struct Encoding {
    const char* name;
    // Samples per pixel; 2 marks only the packed YUV 4:2:2 entries, where a pair of pixels shares
    // its colour.
    int channels;
    int depth;  // CV_8U or CV_16U
    int to_bgr;
};

const Encoding kEncodings[] = {
    {"rgb8", 3, CV_8U, cv::COLOR_RGB2BGR},
    {"bgr8", 3, CV_8U, kSameRows},
    {"bgra8", 4, CV_8U, cv::COLOR_BGRA2BGR},
    {"rgba8", 4, CV_8U, cv::COLOR_RGBA2BGR},
    {"mono8", 1, CV_8U, cv::COLOR_GRAY2BGR},
    {"rgb16", 3, CV_16U, cv::COLOR_RGB2BGR},
    {"bgr16", 3, CV_16U, kSameRows},
    {"bgra16", 4, CV_16U, cv::COLOR_BGRA2BGR},
    {"rgba16", 4, CV_16U, cv::COLOR_RGBA2BGR},
    {"mono16", 1, CV_16U, cv::COLOR_GRAY2BGR},
    {"bayer_rggb8", 1, CV_8U, cv::COLOR_BayerBG2BGR},
    {"bayer_bggr8", 1, CV_8U, cv::COLOR_BayerRG2BGR},
    {"bayer_gbrg8", 1, CV_8U, cv::COLOR_BayerGR2BGR},
    {"bayer_grbg8", 1, CV_8U, cv::COLOR_BayerGB2BGR},
    {"bayer_rggb16", 1, CV_16U, cv::COLOR_BayerBG2BGR},
    {"bayer_bggr16", 1, CV_16U, cv::COLOR_BayerRG2BGR},
    {"bayer_gbrg16", 1, CV_16U, cv::COLOR_BayerGR2BGR},
    {"bayer_grbg16", 1, CV_16U, cv::COLOR_BayerGB2BGR},
    {"yuv422", 2, CV_8U, cv::COLOR_YUV2BGR_UYVY},
    {"yuv422_yuy2", 2, CV_8U, cv::COLOR_YUV2BGR_YUY2},
};

bool is_yuv(const Encoding& e) { return e.channels == 2; }

std::string encoding_names() {
    std::string names;
    for (const Encoding& e : kEncodings) names += (names.empty() ? "" : ", ") + std::string(e.name);
    return names;
}

const Encoding& find_encoding(const std::string& name) {
    for (const Encoding& e : kEncodings)
        if (name == e.name) return e;
    throw Error("cannot convert an image of encoding \"" + name + "\" to bgr8: only " +
                encoding_names() + " are supported");
}

// The checked encoding of a frame whose rows and data fit its width, height and step; a frame
// whose sizes do not fit is one to drop.
const Encoding& checked_encoding(const ImageFrame& msg) {
    const Encoding& enc = find_encoding(msg.encoding);
    auto size_text = [&] {
        return std::to_string(msg.width) + "x" + std::to_string(msg.height) + " " + msg.encoding;
    };
    if (msg.width == 0 || msg.height == 0)
        throw DropMessage("image " + size_text() + " has no pixels");
    if (is_yuv(enc) && msg.width % 2 != 0)
        throw DropMessage("image " + size_text() +
                          " has an odd width: its pixels come in pairs that share their colour");
    // Bytes one row of pixels needs, computed in 64 bits; for example, a 640-wide rgb16 row is
    // 640*3*2 = 3840 bytes. The step may be larger for padded rows, but never smaller.
    const std::uint64_t row =
        std::uint64_t(msg.width) * enc.channels * (enc.depth == CV_16U ? 2 : 1);
    if (msg.step < row)
        throw DropMessage("image " + size_text() + " has rows of " + std::to_string(msg.step) +
                          " bytes, fewer than the " + std::to_string(row) + " its width needs");
    const std::uint64_t need = std::uint64_t(msg.step) * msg.height;
    // The data must be exactly step*height bytes: for example, 480 rows of 3840 bytes need
    // 1843200, and a shorter or longer buffer is dropped.
    if (msg.size != need)
        throw DropMessage("image " + size_text() + " with rows of " + std::to_string(msg.step) +
                          " bytes needs " + std::to_string(need) + " bytes of data, not " +
                          std::to_string(msg.size));
    // Keeps the sizes within the int that cv::Mat takes for rows and columns, with room for a
    // width times up to 8 bytes per pixel.
    if (msg.width > INT32_MAX / 8 || msg.height > INT32_MAX)
        throw DropMessage("image " + size_text() + " is too large");
    return enc;
}

constexpr bool host_is_big_endian() { return __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__; }

// The 16-bit samples in rows of their own, aligned and in this machine's byte order.
cv::Mat samples16(const ImageFrame& msg, int channels) {
    // A fresh matrix owns these rows, so reading the 16-bit values does not depend on the
    // message's step or alignment.
    cv::Mat rows(static_cast<int>(msg.height), static_cast<int>(msg.width), CV_16UC(channels));
    const std::size_t row_bytes = std::size_t(msg.width) * channels * 2;
    for (int r = 0; r < rows.rows; ++r)
        std::memcpy(rows.ptr(r), msg.data + std::size_t(r) * msg.step, row_bytes);
    // Any nonzero is_bigendian counts as big-endian; samples are byte-swapped only when that
    // differs from the host.
    if ((msg.is_bigendian != 0) != host_is_big_endian()) {
        for (int r = 0; r < rows.rows; ++r) {
            auto* v = rows.ptr<std::uint16_t>(r);
            for (int i = 0; i < rows.cols * channels; ++i) v[i] = __builtin_bswap16(v[i]);
        }
    }
    return rows;
}

}  // namespace

ImageFrame frame_of(const sensor_msgs::msg::Image& msg) {
    ImageFrame f;
// The layout macro expands the copy once per layout field; the pixels are only pointed at, so the
// frame's data pointer refers into msg.data.
#define ROSDDS_COPY_FIELD(name, type, init) f.name = msg.name;
    ROSDDS_FIELDS_sensor_msgs_ImageLayout(ROSDDS_COPY_FIELD)
#undef ROSDDS_COPY_FIELD
        f.data = msg.data.data();
    f.size = msg.data.size();
    return f;
}

// Runs the full check, throwing Error for an unknown encoding or DropMessage for sizes that do not
// fit, and returns the channel count.
int checked_channels(const ImageFrame& msg) { return checked_encoding(msg).channels; }

cv::Mat frame_to_bgr8(const ImageFrame& frame) {
    const Encoding& enc = checked_encoding(frame);
    cv::Mat source;
    // 8-bit rows are wrapped in place with the frame's step, so padded rows need no copy; 16-bit
    // rows go through samples16 first.
    if (enc.depth == CV_16U)
        source = samples16(frame, enc.channels);
    else
        source = cv::Mat(static_cast<int>(frame.height), static_cast<int>(frame.width),
                         CV_8UC(enc.channels), const_cast<std::uint8_t*>(frame.data), frame.step);
    cv::Mat bgr;
    try {
        // clone() makes the result own its pixels even when no conversion is needed, since source
        // may point into the message.
        if (enc.to_bgr == kSameRows)
            bgr = source.clone();
        else
            cv::cvtColor(source, bgr, enc.to_bgr);
        // 16 bits to 8 as the bridge scales them: 65535 is 255.
        if (enc.depth == CV_16U) bgr.convertTo(bgr, CV_8U, 255.0 / 65535.0);
    } catch (const cv::Exception& e) {
        throw Error("cannot convert an image of " + std::to_string(frame.width) + "x" +
                    std::to_string(frame.height) + " " + frame.encoding + " to bgr8: " + e.what());
    }
    return bgr;
}

cv::Mat image_to_bgr8(const sensor_msgs::msg::Image& msg) { return frame_to_bgr8(frame_of(msg)); }

sensor_msgs::msg::Image bgr8_to_image(const cv::Mat& bgr, const std_msgs::msg::Header& header) {
    // Only a two-dimensional CV_8UC3 matrix is accepted; anything else throws rather than being
    // converted.
    if (bgr.type() != CV_8UC3 || bgr.dims != 2)
        throw Error("an image message of encoding bgr8 needs an 8-bit picture of 3 channels");
    sensor_msgs::msg::Image msg;
    msg.header = header;
    msg.height = static_cast<std::uint32_t>(bgr.rows);
    msg.width = static_cast<std::uint32_t>(bgr.cols);
    msg.encoding = "bgr8";
    msg.is_bigendian = 0;
    // Rows are packed with no padding, so step is cols*3; for example, 640 columns give 1920
    // bytes.
    msg.step = static_cast<std::uint32_t>(bgr.cols * 3);
    msg.data.resize(std::size_t(msg.step) * msg.height);
    // The copy goes row by row because the matrix's rows need not be contiguous.
    for (int r = 0; r < bgr.rows; ++r)
        std::copy(bgr.ptr<std::uint8_t>(r), bgr.ptr<std::uint8_t>(r) + msg.step,
                  msg.data.begin() + std::ptrdiff_t(r) * msg.step);
    return msg;
}

}  // namespace rosdds
