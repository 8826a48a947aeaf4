#pragma once

// Labels that change often are made opaque, so that a new text repaints the label alone and
// not the styled widgets behind it.

class QLabel;

namespace station {

// Fills `label` with the one colour that shows behind it, so that it looks as before. A
// label with more than one colour behind it stays see-through.
void fill_like_background(QLabel* label);

// The same, once the label has been painted for the first time: the window is then laid out
// and on the screen, and its first showing does not wait for the fill.
void fill_like_background_once_painted(QLabel* label);

}  // namespace station
