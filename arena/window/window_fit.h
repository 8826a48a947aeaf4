#pragma once

// The main window on a screen: at the forms' place and size where the screen leaves room,
// elsewhere on the screen's available area with its content in a scroll area; the parts of it
// that boxes keep clear of; and the rectangle of its frame for the viewers that the station
// starts, which keep clear of it.

#include <QPoint>

class QMainWindow;
class QProcess;
class QWidget;

namespace station {

// The content goes into a scroll area only when the screen's available area is smaller than the
// form; else the window keeps the form's size (moved in where its place does not fit). Marks the
// parts of the window that a contest needs for the boxes to keep clear of (screens/on_screen.h).
void place_main_window(QMainWindow& window, const QPoint& place);

// Gives `process` (before its start) the rectangle of `window`'s frame in its environment.
void tell_window_place(QProcess& process, const QWidget& window);

}  // namespace station
