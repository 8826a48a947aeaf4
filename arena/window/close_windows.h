#pragma once

// The close of the station's other windows with its main window: every top-level window of
// the process, found, not listed.

class QWidget;

namespace station {

// Closes every top-level widget of the process but `kept`: every window and dialog, a hidden
// one too (closing it runs its close handling), and every other one that is shown (popups,
// boxes, picture windows); then every top-level window still shown that no widget closed. A
// window that another one's close deletes is skipped.
void close_other_windows(const QWidget* kept);

}  // namespace station
