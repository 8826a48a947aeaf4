#pragma once

// Conversion between sensor_msgs Image messages and OpenCV pictures.

#include <rosdds/msg/sensor_msgs.h>
#include <rosdds/rosdds.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include <opencv2/core.hpp>

namespace rosdds {

// A sensor_msgs Image as it arrives, its pixels borrowed from the library: a subscription of
// this type takes "sensor_msgs/msg/Image" without copying the pixels into a message. Take it as
// const ImageFrame&; the pixels stay valid during the callback, and after it for as long as a
// copy of `pixels` is kept (their memory is reused only once no copy is left).
struct ImageFrame {
    ROSDDS_FIELDS_sensor_msgs_ImageLayout(ROSDDS_CXX_MEMBER)  // header, height, ..., step
        const std::uint8_t* data = nullptr;
    std::size_t size = 0;  // bytes at `data`
    // Keeps `data` valid; empty when the frame borrows a message's pixels (see frame_of).
    std::shared_ptr<const void> pixels;
};

// The frame view of a message, borrowing its data for as long as the message lives.
ImageFrame frame_of(const sensor_msgs::msg::Image& msg);

// The channels of the frame's encoding, one that image_to_bgr8 converts (2 for yuv422).
// Throws rosdds::Error for any other encoding, and rosdds::DropMessage (a subscription callback
// that lets it through drops the frame) for an empty image, rows and data whose sizes do not
// match width, height and step, or a yuv422 image of odd width.
int checked_channels(const ImageFrame& frame);

// A publisher of ImageFrame sends the pixels from where `data` points, without a copy into a
// message first.
namespace detail {
template <>
const TypeSupport& type_support<ImageFrame>();

// The fields of a serialized Image (its 4-byte encapsulation header first), `data` pointing
// into `bytes`; `pixels` is left alone. False when the bytes do not hold a whole plain CDR
// Image (XCDR1 or XCDR2), with the reason in `problem`; nothing past `size` is read.
bool image_frame_from_cdr(const std::uint8_t* bytes, std::size_t size, ImageFrame& frame,
                          std::string* problem = nullptr);
}  // namespace detail

// A BGR copy (CV_8UC3) of an image, as the ROS image bridge converts it to bgr8: rgb8, bgr8,
// rgba8, bgra8, mono8; their 16-bit forms (rgb16, ..., mono16, in the byte order that
// is_bigendian gives) scaled so that 65535 is 255; the Bayer patterns rggb, bggr, gbrg and grbg
// in 8 and 16 bits (bayer_rggb8, ...); yuv422 (UYVY) and yuv422_yuy2. Rows are `step` bytes
// apart. Throws as checked_channels does for a frame it cannot convert, and rosdds::Error when
// OpenCV fails.
cv::Mat image_to_bgr8(const sensor_msgs::msg::Image& msg);
cv::Mat frame_to_bgr8(const ImageFrame& frame);

// An Image message of encoding "bgr8" holding a copy of `bgr` (CV_8UC3).
// Throws rosdds::Error for a picture of another type.
sensor_msgs::msg::Image bgr8_to_image(const cv::Mat& bgr, const std_msgs::msg::Header& header = {});

}  // namespace rosdds
