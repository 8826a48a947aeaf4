#pragma once

// What is on the screens that a box keeps clear of, gathered as it is shown rather than listed
// by hand: the marked parts of a window, this program's other windows, and the windows of the
// programs that it started (its camera viewers, a simulator's window).

#include <QRect>

#include <functional>
#include <vector>

class QObject;
class QWidget;

namespace screens {

// Marks `part` of a window: the boxes of the window keep clear of it, of parts of a lower rank
// first, even a box that the user moved.
void mark_keep_clear(QWidget& part, int rank);

// The rectangles (screen coordinates) that the shown marked parts of `window` take, one for
// each rank, the lowest first.
std::vector<QRect> marked_parts(const QWidget& window);

// The frames of the shown top-level windows of this program, less `except` and its boxes
// (below) and the windows that only pop up (menus, tool tips).
std::vector<QRect> own_windows(const QWidget& except);

// The frames of the mapped top-level windows of the programs that this program started and
// theirs on the desktop of `window`, from the window system (X11; none where the station runs on
// another), bottom first.
std::vector<QRect> program_windows(const QWidget& window);

// Calls `changed` on the GUI thread, while `context` lives, after a window of this program that
// is no box or of a program that it started was shown, hidden, moved or resized.
void watch_windows(QObject& context, std::function<void()> changed);

// A box: a window that keeps clear of the others and that the others do not count as theirs.
void mark_box(QWidget& box);
bool is_box(const QWidget& window);

}  // namespace screens
