#pragma once

// Where a box that a window opens by itself goes: clear of what a contest needs at any moment.

class QWidget;

namespace screens {

// Keeps `box` (a window whose parent is in the window that opened it) placed on that window's
// screen or another of its desktop: when it is shown, when its size changes, when the user
// moves it, when the window moves, and when a window of this program or of a program that it
// started is shown, hidden or moved. It goes clear of the window's marked parts (on_screen.h),
// then of the window's other boxes, then of the program's other windows and its programs'
// windows, then of the whole window, as place_clear_of says from the window's centre. A box
// that the user moved stays where he put it unless it covers marked parts: then it moves clear,
// as little as needed. A box that still covers another window is raised.
void keep_box_clear(QWidget& box);

// Places a kept box again now (after its text changed, which may leave its size).
void place_box_again(QWidget& box);

}  // namespace screens
