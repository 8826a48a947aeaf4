#pragma once

// Puts a top-level window at its forms' place, on the screen that holds that place, where the
// screen's available area leaves room; elsewhere wholly on that area.

#include <QByteArray>
#include <QPoint>
#include <QRect>

#include <functional>
#include <vector>

class QScreen;
class QWidget;

namespace screens {

// The screen that holds `point`, else the primary screen.
QScreen* screen_at(const QPoint& point);

// Places the top-level `window` with its frame's corner at `place` and at its own size, where
// that lies on the available area of the screen at `place` and covers none of `keep_clear`
// (screen coordinates); else as place_clear_of says, no smaller than the window's minimum size.
// Returns the frame's rectangle.
QRect place_window(QWidget& window, const QPoint& place, const std::vector<QRect>& keep_clear = {});

// Places `dialog` as place_window does each time it is shown, from `place` the first time and
// from where it was since, clear of the frame of `window` (a main window) as it is then. A
// dialog that lies on the screen and clear of the window stays where it is.
void keep_clear_of_window(QWidget& dialog, const QPoint& place, QWidget& window);

// Calls `again` once, when the window system first tells the frame of the shown `window` and
// that frame does not lie on its screen's available area (a place chosen before the first show
// did not know the frame's margins).
void place_again_once_framed(QWidget& window, std::function<void()> again);

// The environment variable in which the station gives the programs that it starts the rectangle
// of its main window's frame, which their windows keep clear of; its text "x,y,width,height".
inline constexpr char station_window_variable[] = "ARENA_STATION_WINDOW";
QByteArray rect_text(const QRect& rect);
QRect rect_from_text(const QByteArray& text);  // an empty rectangle for a text of another form

}  // namespace screens
