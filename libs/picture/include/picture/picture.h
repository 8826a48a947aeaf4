#pragma once

// Named picture windows with the semantics of OpenCV's window functions, on Qt 6.
// Windows belong to the process and are found by name. A QApplication must exist
// (one is made on first use when the program has none and a display is available).
// Calls from a thread other than the GUI thread are carried out on the GUI thread.

#include <opencv2/core.hpp>

#include <string>
#include <vector>

class QImage;

namespace picture {

// Makes the window if it does not exist yet and shows it, empty until the first imshow.
void namedWindow(const std::string& name);

// Shows a copy of `img` (8-bit, 1, 3 or 4 channels, BGR order) in the window, making it if needed.
void imshow(const std::string& name, const cv::Mat& img);

// Shows `image` itself (shared, not copied) in the window, making it if needed. Its pixels
// must not change while the window shows it: draw the next picture into another image.
void imshow(const std::string& name, const QImage& image);

// Moves the window's top-left corner to (x, y) on the screen, making it if needed.
void moveWindow(const std::string& name, int x, int y);

// Every picture window keeps clear of the rectangle (x, y, width, height) of the screen where the
// screen leaves room, showing its picture scaled down where it must; an empty one: none. A window
// keeps to the place that moveWindow gave it where that lies on the screen and clear of it.
void keepWindowsClearOf(int x, int y, int width, int height);

// Pumps events. ms > 0: for at most ms milliseconds; ms <= 0: without a time limit.
// Returns the code of a key pressed in a picture window, or -1 when the time ran out,
// when a picture window was closed during the wait, or (ms <= 0) when no picture
// window is open. While it waits, other windows repaint but take no input.
int waitKey(int ms = 0);

// Makes the key wait that runs on the GUI thread, or else the next one, return -1 once it has
// served the events already queued. Callable from any thread, e.g. when data arrives for a loop
// that alternates between its own work and waitKey.
void wakeWaitKey();

void destroyWindow(const std::string& name);
void destroyAllWindows();

// Queries, for tests and callers that react to a closed window.
bool windowExists(const std::string& name);  // made and not destroyed or closed
bool windowVisible(const std::string& name);
std::vector<std::string> windowNames();
cv::Mat windowImage(const std::string& name);  // copy of the picture shown (BGR), empty if none
bool windowPosition(const std::string& name, int& x, int& y);

}  // namespace picture
