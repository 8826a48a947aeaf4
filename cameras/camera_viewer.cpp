#include "camera_viewer.h"

#include <QPainter>

namespace cameras {

namespace {
// How long the window is served between two looks for frames.
constexpr int kServeMs = 5;
}  // namespace

namespace {
// The frame's rows as they are, read by Qt; a fourth channel is ignored, as in a BGR copy.
QImage::Format format_of(const std::string& encoding) {
    if (encoding == "rgb8") return QImage::Format_RGB888;
    if (encoding == "bgr8") return QImage::Format_BGR888;
    if (encoding == "rgba8") return QImage::Format_RGBX8888;
    if (encoding == "bgra8") return QImage::Format_RGB32;  // B, G, R, x on a little-endian machine
    return QImage::Format_Grayscale8;                      // mono8
}
}  // namespace

void FrameShow::show(const std::string& window, const rosdds::ImageFrame& frame) {
    rosdds::checked_channels(frame);
    const QImage rows(frame.data, static_cast<int>(frame.width), static_cast<int>(frame.height),
                      static_cast<qsizetype>(frame.step), format_of(frame.encoding));
    QImage& picture = pictures_[next_];
    next_ ^= 1;
    if (picture.size() != rows.size()) picture = QImage(rows.size(), QImage::Format_RGB32);
    {
        QPainter painter(&picture);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.drawImage(0, 0, rows);
    }
    picture::imshow(window, picture);
    picture::waitKey(1);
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
