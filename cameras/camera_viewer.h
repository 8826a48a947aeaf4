#pragma once

// What the two camera viewers share: the spin that also serves the window, the frame show,
// and the program's steps from window to spin.

#include <picture/picture.h>
#include <rosdds/image.h>
#include <rosdds/rosdds.h>
#include <rosdds/station_dds.h>

#include <opencv2/core.hpp>

#include <cstdint>
#include <exception>
#include <iostream>
#include <string>

namespace cameras {

// A camera viewer: a node subscribed to one image topic, each frame handed to get_range, and
// the spin that shows them. Camera_urdf and Camera_world say what a frame does.
class ImageViewer {
public:
    virtual ~ImageViewer() = default;
    ImageViewer(const ImageViewer&) = delete;
    ImageViewer& operator=(const ImageViewer&) = delete;

    void get_range(const sensor_msgs::msg::Image& msg) { get_range(rosdds::frame_of(msg)); }
    virtual void get_range(const rosdds::ImageFrame& frame) = 0;  // what the subscription delivers
    void ros_spin();
    bool spin_failed() const { return spin_failed_; }
    // Frames dropped: cut short, or of sizes that do not fit (0 once the subscription ended).
    std::uint64_t dropped_frames() const { return sub ? sub->get_dropped_count() : 0; }

protected:
    // `program` names the viewer's failures on standard error.
    ImageViewer(const char* node_name, const char* topic, const char* program);

    rosdds::Node::SharedPtr node;
    rosdds::Subscription<rosdds::ImageFrame>::SharedPtr sub;

private:
    const char* program_;
    bool spin_failed_ = false;
};

// Shows an image frame in a picture window, painted 1:1 from the frame's own rows: a frame the
// library lends is kept by the window, without a copy, until the next one; a message's
// pixels are copied. The window draws it when the spin next serves it.
// Throws rosdds::Error for a frame that cannot be shown (see rosdds::checked_channels), and
// rosdds::DropMessage for one whose sizes do not fit or that Qt cannot hold in one image.
void show_frame(const std::string& window, const rosdds::ImageFrame& frame);

// Runs the node's callbacks on this thread, serving the picture windows between frames so
// that they repaint and can be closed, until rosdds::shutdown(). A failure in a callback ends
// it: the failure goes to standard error with the program's name and the result is false.
// Subscriptions passed to wake_spin_on_messages end each wait as soon as a message arrives.
bool spin_and_serve(rosdds::Node& node, const char* program);

template <class Subscription>
void wake_spin_on_messages(Subscription& sub) {
    sub.set_on_new_message_callback([](std::size_t) { picture::wakeWaitKey(); });
}

// The picture windows keep clear of the station's window that the environment names, if any.
void keep_clear_of_station();

// The steps of a viewer program: make and place the window, start rosdds, make the viewer,
// spin. 0 when the spin ended by shutdown, 1 after a failure (told on standard error).
template <class Viewer>
int viewer_main(const char* program) {
    try {
        picture::namedWindow(Viewer::window_name);
        keep_clear_of_station();
        picture::moveWindow(Viewer::window_name, Viewer::window_x, Viewer::window_y);
        rosdds::use_station_dds(program);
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
