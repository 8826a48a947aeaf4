#pragma once

#include <QImage>
#include <opencv2/core.hpp>

namespace picture::detail {

// Deep copy of a picture as a QImage; 8-bit or other depths, 1, 3 (BGR) or 4 (BGRA) channels.
QImage toQImage(const cv::Mat& img);

// Deep copy of a QImage as a BGR picture.
cv::Mat toBgrMat(const QImage& image);

}  // namespace picture::detail
