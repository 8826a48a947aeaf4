#pragma once

// What the two camera viewers share: the spin that also serves the window, the frame show,
// and the program's steps from window to spin.

#include <picture/picture.h>
#include <rosdds/image.h>
#include <rosdds/rosdds.h>

#include <QImage>

#include <opencv2/core.hpp>

#include <exception>
#include <iostream>
#include <string>

namespace cameras {

// Shows image frames in a picture window: each frame is converted once, into one of two
// pictures that take turns (the window keeps the one it shows), and painted 1:1. After each
// frame the window may draw it (a 1 ms key wait; the key is ignored).
class FrameShow {
public:
    // Throws rosdds::Error for a frame that cannot be shown (see rosdds::checked_channels).
    void show(const std::string& window, const rosdds::ImageFrame& frame);

private:
    QImage pictures_[2];
    int next_ = 0;
};

// Runs the node's callbacks on this thread, serving the picture windows between frames so
// that they repaint and can be closed, until rosdds::shutdown(). A failure in a callback ends
// it: the failure goes to standard error with the program's name and the result is false.
bool spin_and_serve(rosdds::Node& node, const char* program);

// The steps of a viewer program: make and place the window, start rosdds, make the viewer,
// spin. 0 when the spin ended by shutdown, 1 after a failure (told on standard error).
template <class Viewer>
int viewer_main(const char* program) {
    try {
        picture::namedWindow(Viewer::window_name);
        picture::moveWindow(Viewer::window_name, Viewer::window_x, Viewer::window_y);
        rosdds::init();
        Viewer viewer;
        viewer.ros_spin();
        return viewer.spin_failed() ? 1 : 0;
    } catch (const std::exception& e) {
        std::cerr << program << ": " << e.what() << '\n';
        return 1;
    }
}

}  // namespace cameras
