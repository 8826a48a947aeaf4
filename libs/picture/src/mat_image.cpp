/*
 * Converts between OpenCV pictures and QImage for the picture windows. toQImage first brings any
 * depth down to 8 bits with to8bit, then wraps the pixels in a QImage of matching format and
 * deep-copies it. toBgrMat converts any QImage to BGR888 and clones its bytes into a cv::Mat.
 */
#include "mat_image.h"

#include <opencv2/imgproc.hpp>

#include <stdexcept>
#include <string>

namespace picture::detail {

namespace {
// OpenCV's display rules for deeper pictures: 16-bit divided by 256, floats times 255.
cv::Mat to8bit(const cv::Mat& img) {
    switch (img.depth()) {
        case CV_8U:
            return img;
        case CV_8S: {
            cv::Mat out;
            // Adding 128 shifts the range -128..127 to 0..255.
            img.convertTo(out, CV_8U, 1.0, 128.0);
            return out;
        }
        case CV_16U:
        case CV_16S: {
            cv::Mat out;
            // convertTo rounds and saturates: for 16U, 65535 / 256 = 255.996 gives 255. For 16S
            // the offset of 128 maps -32768 to 0 and 32767 to 255.
            img.convertTo(out, CV_8U, 1.0 / 256.0, img.depth() == CV_16S ? 128.0 : 0.0);
            return out;
        }
        // Covers 32-bit integers as well as floats. A float 0.5 becomes 127.5, which rounds to
        // 128, and values above 1.0 saturate at 255.
        default: {
            cv::Mat out;
            img.convertTo(out, CV_8U, 255.0);
            return out;
        }
    }
}
}  // namespace

QImage toQImage(const cv::Mat& img) {
    if (img.empty()) throw std::invalid_argument("picture: the picture to show is empty");
    if (img.dims != 2)
        throw std::invalid_argument("picture: only two-dimensional pictures can be shown");
    const cv::Mat px = to8bit(img);
    switch (px.channels()) {
        case 1:
            // The QImage only wraps px's memory, which may belong to a temporary conversion freed
            // on return, so copy() makes the result own its pixels.
            return QImage(px.data, px.cols, px.rows, static_cast<qsizetype>(px.step),
                          QImage::Format_Grayscale8)
                .copy();
        case 3:
            return QImage(px.data, px.cols, px.rows, static_cast<qsizetype>(px.step),
                          QImage::Format_BGR888)
                .copy();
        case 4: {
            cv::Mat rgba;
            // Format_RGBA8888 expects bytes in R, G, B, A order, so BGRA is reordered first.
            cv::cvtColor(px, rgba, cv::COLOR_BGRA2RGBA);
            return QImage(rgba.data, rgba.cols, rgba.rows, static_cast<qsizetype>(rgba.step),
                          QImage::Format_RGBA8888)
                .copy();
        }
        default:
            throw std::invalid_argument("picture: cannot show a picture of " +
                                        std::to_string(px.channels()) + " channels");
    }
}

cv::Mat toBgrMat(const QImage& image) {
    if (image.isNull()) return {};
    const QImage bgr = image.convertToFormat(QImage::Format_BGR888);
    // view shares bgr's bytes without owning them, so it is cloned before bgr goes out of scope.
    cv::Mat view(bgr.height(), bgr.width(), CV_8UC3, const_cast<uchar*>(bgr.constBits()),
                 static_cast<size_t>(bgr.bytesPerLine()));
    return view.clone();
}

}  // namespace picture::detail
