#pragma once

// Where a box that the station opens by itself goes on the screen: clear of the parts of the
// window that a contest needs at any moment.

#include <QPoint>
#include <QRect>
#include <QSize>

#include <vector>

namespace station {

// The top-left corner of a box of `size` (its frame) inside `available` (the free area of
// the window's screen), in the coordinates of the screen. Of the places beside, above and
// below the rectangles of `keep_clear`, at the edges of `available` and at `wanted`, the one
// that covers least of keep_clear[0], then of keep_clear[1], and so on; among those the
// nearest to `wanted`. A box larger than `available` keeps to its top-left corner.
QPoint notice_place(const QSize& size, const QPoint& wanted, const QRect& available,
                    const std::vector<QRect>& keep_clear);

// As above over several screens' free areas (the window's own first): of the places on each,
// the one that covers least of keep_clear[0], then of keep_clear[1], and so on; among those the
// nearest to `wanted`.
QPoint notice_place(const QSize& size, const QPoint& wanted, const std::vector<QRect>& areas,
                    const std::vector<QRect>& keep_clear);

}  // namespace station
