#pragma once

// The close of the station's other windows with its main window: every top-level window of
// the process, found, not listed.

class QWidget;

namespace station {

// Closes every top-level widget of the process but `kept`, shown or hidden (windows, dialogs,
// tool windows, popups, boxes, picture windows: each one's close handling runs, and one that
// deletes itself on close is deleted); then every top-level window still shown that no widget
// closed. A window that another one's close deletes is skipped.
void close_other_windows(const QWidget* kept);

}  // namespace station
