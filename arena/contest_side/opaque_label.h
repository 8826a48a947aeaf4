#pragma once

// Labels that change often are made opaque, so that a new text repaints the label alone and
// not the styled widgets behind it; those whose layout does not size them by their text also
// keep their size, so that a new text lays out nothing.

class QLabel;

namespace station {

// Fills `label` with the one colour that shows behind it, so that it looks as before. A
// label with more than one colour behind it stays see-through.
void fill_like_background(QLabel* label);

// Keeps `label` at the size that its layout gave it: a new text then no longer asks for a
// layout pass. Only for a label whose cell does not follow its text (a cell of stretched rows
// and columns in a window of fixed size), so that the window looks as before.
void keep_laid_out_size(QLabel* label);

// Fills `label` (and, with `keep_size`, keeps its size) once it has been painted for the first
// time: the window is then laid out and on the screen, and its first showing does not wait.
// A filled label that qualifies then paints its digits laid out once (digit_label.h).
void fill_like_background_once_painted(QLabel* label, bool keep_size = false);

}  // namespace station
