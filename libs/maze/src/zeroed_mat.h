#pragma once

#include <opencv2/core.hpp>

namespace maze {

// A picture of zeros (black) whose memory comes zeroed from the system and is touched only
// where it is drawn on: a fresh 970 x 970 picture costs no time until it is used.
cv::Mat zeroed_mat(int rows, int cols, int type);

}  // namespace maze
