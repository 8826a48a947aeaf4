#include "camera_viewer.h"

namespace cameras {

namespace {
// How long the window is served between two looks for frames.
constexpr int kServeMs = 5;
}  // namespace

void show_frame(const std::string& window, const cv::Mat& bgr) {
    picture::imshow(window, bgr);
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
