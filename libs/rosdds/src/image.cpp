#include <rosdds/image.h>
#include <rosdds/rosdds.h>

#include <opencv2/imgproc.hpp>

#include <cstdint>
#include <string>

namespace rosdds {
namespace {

struct Encoding {
    const char* name;
    int channels;
    int to_bgr;  // cv::cvtColor code, -1 when the rows are BGR already
};

const Encoding kEncodings[] = {
    {"bgr8", 3, -1},
    {"rgb8", 3, cv::COLOR_RGB2BGR},
    {"bgra8", 4, cv::COLOR_BGRA2BGR},
    {"rgba8", 4, cv::COLOR_RGBA2BGR},
    {"mono8", 1, cv::COLOR_GRAY2BGR},
};

const Encoding& find_encoding(const std::string& name) {
    for (const Encoding& e : kEncodings)
        if (name == e.name) return e;
    throw Error("cannot convert an image of encoding \"" + name +
                "\" to bgr8: only rgb8, bgr8, rgba8, bgra8 and mono8 are supported");
}

}  // namespace

ImageFrame frame_of(const sensor_msgs::msg::Image& msg) {
    ImageFrame f;
#define ROSDDS_COPY_FIELD(name, type, init) f.name = msg.name;
    ROSDDS_FIELDS_sensor_msgs_ImageLayout(ROSDDS_COPY_FIELD)
#undef ROSDDS_COPY_FIELD
        f.data = msg.data.data();
    f.size = msg.data.size();
    return f;
}

int checked_channels(const ImageFrame& msg) {
    const Encoding& enc = find_encoding(msg.encoding);
    auto size_text = [&] {
        return std::to_string(msg.width) + "x" + std::to_string(msg.height) + " " + msg.encoding;
    };
    if (msg.width == 0 || msg.height == 0) throw Error("image " + size_text() + " has no pixels");
    const std::uint64_t row = std::uint64_t(msg.width) * enc.channels;
    if (msg.step < row)
        throw Error("image " + size_text() + " has rows of " + std::to_string(msg.step) +
                    " bytes, fewer than the " + std::to_string(row) + " its width needs");
    const std::uint64_t need = std::uint64_t(msg.step) * msg.height;
    if (msg.size != need)
        throw Error("image " + size_text() + " with rows of " + std::to_string(msg.step) +
                    " bytes needs " + std::to_string(need) + " bytes of data, not " +
                    std::to_string(msg.size));
    if (msg.width > INT32_MAX / 4 || msg.height > INT32_MAX)
        throw Error("image " + size_text() + " is too large");
    return enc.channels;
}

cv::Mat image_to_bgr8(const sensor_msgs::msg::Image& msg) {
    const ImageFrame frame = frame_of(msg);
    const int channels = checked_channels(frame);
    const Encoding& enc = find_encoding(msg.encoding);
    cv::Mat view(static_cast<int>(msg.height), static_cast<int>(msg.width), CV_8UC(channels),
                 const_cast<std::uint8_t*>(msg.data.data()), msg.step);
    cv::Mat bgr;
    if (enc.to_bgr < 0)
        bgr = view.clone();
    else
        cv::cvtColor(view, bgr, enc.to_bgr);
    return bgr;
}

sensor_msgs::msg::Image bgr8_to_image(const cv::Mat& bgr, const std_msgs::msg::Header& header) {
    if (bgr.type() != CV_8UC3 || bgr.dims != 2)
        throw Error("an image message of encoding bgr8 needs an 8-bit picture of 3 channels");
    sensor_msgs::msg::Image msg;
    msg.header = header;
    msg.height = static_cast<std::uint32_t>(bgr.rows);
    msg.width = static_cast<std::uint32_t>(bgr.cols);
    msg.encoding = "bgr8";
    msg.is_bigendian = 0;
    msg.step = static_cast<std::uint32_t>(bgr.cols * 3);
    msg.data.resize(std::size_t(msg.step) * msg.height);
    for (int r = 0; r < bgr.rows; ++r)
        std::copy(bgr.ptr<std::uint8_t>(r), bgr.ptr<std::uint8_t>(r) + msg.step,
                  msg.data.begin() + std::ptrdiff_t(r) * msg.step);
    return msg;
}

}  // namespace rosdds
