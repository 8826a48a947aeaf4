#pragma once

// The rectangle that a window takes on a screen: the forms' place and size where the screen
// leaves room, else moved in and made smaller. No widgets: rectangles only.

#include <QRect>
#include <QSize>

namespace screens {

// The first coordinate of a length at `at`, moved into [low, low + span) as little as needed;
// a length larger than the span keeps to `low`.
int clamped(int at, int length, int low, int span);

// `wanted` where it lies inside `available`; else moved in as little as needed, and as large as
// `available` where it is larger, though not below `minimum` (a window that stays larger keeps
// to the top or left edge of `available`).
QRect fit(const QRect& wanted, const QRect& available, const QSize& minimum = QSize());

// As fit, and clear of `keep_clear` where the screen leaves room: `wanted` itself where it lies
// inside `available` and covers none of keep_clear; else the window fitted into the part of
// `available` left of, right of, above or below keep_clear where it keeps most of its area
// (then the nearest to `wanted`). With `keep_aspect`, a window made smaller keeps the ratio of
// its width to its height. A part too small for `minimum` is not used; with none left, the
// window is fitted into `available` as by fit.
QRect fit_clear_of(const QRect& wanted, const QRect& available, const QRect& keep_clear,
                   const QSize& minimum = QSize(), bool keep_aspect = false);

}  // namespace screens
