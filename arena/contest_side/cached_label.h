#pragma once

// Labels whose text changes many times a second, painted from pieces drawn once: the label
// without its text (its background and frame) and the glyphs of the characters it shows, each
// laid out once. A new text is then a copy and a row of glyphs, with no text layout.

class QLabel;
class QObject;

namespace station {

// Paints `label` from the pieces from now on, where that gives exactly the label's own pixels:
// the label must be opaque (filled with its background colour) and show one line of text,
// centred. Texts with characters other than digits, '.' and '-', and every text after a change
// of the label's font or style, are drawn by the label itself as before. Returns the cache, a
// child of `label` (deleting it restores the label's own painting), or none where the label
// does not qualify or a check against the label's own painting differs by one pixel.
QObject* paint_label_from_cache(QLabel* label);

// The cache that paints `label`, if any.
QObject* label_cache_of(const QLabel* label);

}  // namespace station
