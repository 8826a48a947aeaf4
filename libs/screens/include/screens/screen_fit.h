#pragma once

// Where a window or a box goes on the screens: one rule for every window of the station, its
// viewers, its pictures, its dialogs and its boxes. No widgets: rectangles only.

#include <QRect>
#include <QSize>

#include <vector>

namespace screens {

// The first coordinate of a length at `at`, moved into [low, low + span) as little as needed;
// a length larger than the span keeps to `low`.
int clamped(int at, int length, int low, int span);

// The rectangle for `wanted` on one of `areas` (the free areas of the screens, the one of
// `wanted` first), clear of the rectangles of `keep_clear` in their order: of the places and
// sizes tried (at `wanted`, at the areas' edges, beside, above and below each rectangle to keep
// clear of, at the size of `wanted` or fitted into the room beside one), the one that covers
// least of keep_clear[0], then of keep_clear[1], and so on; then the one that keeps most of the
// size of `wanted`; then the nearest to it. So `wanted` itself where it lies on an area and
// covers nothing. A window is made no smaller than `minimum` (a box of a fixed size passes its
// size); with `keep_aspect` one made smaller keeps the ratio of its width to its height. One
// larger than every area keeps to the top-left corner of the first.
QRect place_clear_of(const QRect& wanted, const std::vector<QRect>& areas,
                     const std::vector<QRect>& keep_clear, const QSize& minimum = QSize(),
                     bool keep_aspect = false);

// `wanted` on `available` alone, with nothing to keep clear of: where it lies on it, else moved
// in as little as needed and as large as `available` where it is larger, not below `minimum`.
QRect fit(const QRect& wanted, const QRect& available, const QSize& minimum = QSize());

}  // namespace screens
