#include "camera_viewer.h"

#include <QImage>

namespace cameras {

namespace {

// How long the window is served when no frame comes (frames end the wait at once).
constexpr int kServeMs = 100;

// The frame's rows as they are, read by Qt; a fourth channel is ignored, as in a BGR copy.
// Invalid for an encoding that must be converted first.
QImage::Format format_of(const std::string& encoding) {
    if (encoding == "rgb8") return QImage::Format_RGB888;
    if (encoding == "bgr8") return QImage::Format_BGR888;
    if (encoding == "rgba8") return QImage::Format_RGBX8888;
    if (encoding == "bgra8") return QImage::Format_RGB32;  // B, G, R, x on a little-endian machine
    if (encoding == "mono8") return QImage::Format_Grayscale8;
    return QImage::Format_Invalid;
}
}  // namespace

void show_frame(const std::string& window, const rosdds::ImageFrame& frame) {
    rosdds::checked_channels(frame);
    const int width = static_cast<int>(frame.width), height = static_cast<int>(frame.height);
    const auto step = static_cast<qsizetype>(frame.step);
    const QImage::Format format = format_of(frame.encoding);
    if (format == QImage::Format_Invalid) {  // 16 bits, Bayer, YUV: a BGR copy
        picture::imshow(window, rosdds::frame_to_bgr8(frame));
        return;
    }
    if (!frame.pixels) {  // a message's pixels, which live only as long as the message
        picture::imshow(window, QImage(frame.data, width, height, step, format).copy());
        return;
    }
    // The window keeps the frame's own pixels until the next frame replaces them.
    auto* keep = new std::shared_ptr<const void>(frame.pixels);
    const QImage rows(
        frame.data, width, height, step, format,
        [](void* p) { delete static_cast<std::shared_ptr<const void>*>(p); }, keep);
    picture::imshow(window, rows);
}

bool spin_and_serve(rosdds::Node& node, const char* program) {
    try {
        while (rosdds::ok()) {
            rosdds::spin_some(node);
            picture::waitKey(kServeMs);
        }
        return true;
    } catch (const std::exception& e) {
        std::cerr << program << ": " << e.what() << "; the viewer ends\n";
        return false;
    }
}

}  // namespace cameras
