#include "camera_viewer.h"

#include <QImage>

#include <screens/window_place.h>

#include <cstdint>
#include <memory>
#include <string>
#include <utility>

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

// The rows at `data` read by Qt, `owner` kept with them (none: the caller keeps them). Throws
// rosdds::DropMessage for a frame that Qt cannot hold in one image.
QImage shared_rows(const rosdds::ImageFrame& frame, const std::uint8_t* data, std::size_t step,
                   QImage::Format format, std::shared_ptr<const void> owner) {
    using Keep = std::shared_ptr<const void>;
    auto keep = std::make_unique<Keep>(std::move(owner));
    const QImage rows(
        data, static_cast<int>(frame.width), static_cast<int>(frame.height),
        static_cast<qsizetype>(step), format, [](void* p) { delete static_cast<Keep*>(p); },
        keep.get());
    // A null image has not taken `keep`: Qt calls no clean-up for an image it did not make.
    if (rows.isNull())
        throw rosdds::DropMessage("image " + std::to_string(frame.width) + "x" +
                                  std::to_string(frame.height) + " " + frame.encoding +
                                  " is too large to show");
    keep.release();
    return rows;
}
}  // namespace

void show_frame(const std::string& window, const rosdds::ImageFrame& frame) {
    rosdds::checked_channels(frame);
    const QImage::Format format = format_of(frame.encoding);
    if (format == QImage::Format_Invalid) {  // 16 bits, Bayer, YUV: a BGR copy
        auto bgr = std::make_shared<cv::Mat>(rosdds::frame_to_bgr8(frame));
        const std::uint8_t* rows = bgr->data;
        const std::size_t step = bgr->step;
        picture::imshow(window,
                        shared_rows(frame, rows, step, QImage::Format_BGR888, std::move(bgr)));
        return;
    }
    if (!frame.pixels) {  // a message's pixels, which live only as long as the message
        picture::imshow(window, shared_rows(frame, frame.data, frame.step, format, nullptr).copy());
        return;
    }
    // The window keeps the frame's own pixels until the next frame replaces them.
    picture::imshow(window, shared_rows(frame, frame.data, frame.step, format, frame.pixels));
}

ImageViewer::ImageViewer(const char* node_name, const char* topic, const char* program)
    : node(std::make_shared<rosdds::Node>(node_name)),
      sub(node->create_subscription<rosdds::ImageFrame>(
          topic, 10, [this](const rosdds::ImageFrame& frame) { get_range(frame); })),
      program_(program) {
    wake_spin_on_messages(*sub);
}

void ImageViewer::ros_spin() { spin_failed_ = !spin_and_serve(*node, program_); }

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

void keep_clear_of_station() {
    const QRect station = screens::rect_from_text(qgetenv(screens::station_window_variable));
    if (!station.isEmpty())
        picture::keepWindowsClearOf(station.x(), station.y(), station.width(), station.height());
}

}  // namespace cameras
