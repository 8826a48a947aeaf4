#pragma once

// Labels that change often are made opaque, so that a new text repaints the label alone and
// not the styled widgets behind it.

class QLabel;

namespace station {

// Fills `label` with the one colour that shows behind it, so that it looks as before. A
// label with more than one colour behind it stays see-through.
void fill_like_background(QLabel* label);

}  // namespace station
