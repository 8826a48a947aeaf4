#pragma once

// The line in the window that says, while score records wait, how many and why.

class QString;
class QWidget;

namespace station {

// Under the upload and save buttons of the main form's `content`, right of its logo, in room
// that none of the form's controls uses: `line` (cut to fit), with `detail` (curl's own words)
// as its tool tip; hidden while `line` is empty.
void show_score_waiting(QWidget* content, const QString& line, const QString& detail);

}  // namespace station
