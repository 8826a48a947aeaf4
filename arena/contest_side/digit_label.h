#pragma once

// Labels of numbers that change many times a second, painted from their characters laid out
// once: a new text draws a row of laid-out digits instead of laying out its text.

class QLabel;
class QObject;

namespace station {

// From now on `label` paints texts of digits, '.' and '-' from the characters laid out once,
// its frame and everything else as before. Only for a plain-text label of one line, centred.
// Where that would not give the label's own pixels on this machine, the label goes on painting
// itself, and the first such label says so on standard error. Returns the painter, a child of
// `label` (deleting it, or a new font or style, restores the label's own painting), or none.
QObject* paint_digits_laid_out_once(QLabel* label);

// The painter of `label`, if any.
QObject* digit_painter_of(const QLabel* label);

}  // namespace station
