/*
 * Picks a screen position for a box by trying a few candidate corners on each free area and
 * keeping the one with the lowest cost. Candidates are `wanted`, the area's edges and the sides of
 * each keep_clear rectangle, each clamped into the area. The cost is a vector: the covered area of
 * each keep_clear rectangle in order, then the squared distance to `wanted`. std::vector's
 * operator< compares it element by element, so covering keep_clear[0] less always beats anything
 * later in the list.
 */
#include "menus/notice_place.h"

#include <algorithm>
#include <cstdint>

#include "screens/screen_fit.h"

namespace station {

namespace {

using screens::clamped;

// An empty intersection counts as 0. The product is taken in 64 bits so that large rectangles
// cannot overflow int.
std::int64_t area(const QRect& r) { return r.isEmpty() ? 0 : std::int64_t(r.width()) * r.height(); }

}  // namespace

QPoint notice_place(const QSize& size, const QPoint& wanted, const QRect& available,
                    const std::vector<QRect>& keep_clear) {
    return notice_place(size, wanted, std::vector<QRect>{available}, keep_clear);
}

QPoint notice_place(const QSize& size, const QPoint& wanted, const std::vector<QRect>& areas,
                    const std::vector<QRect>& keep_clear) {
    // Covered areas in the order of keep_clear, then the squared distance to `wanted`.
    std::vector<std::int64_t> best;
    // With no areas the loop never runs and `wanted` comes back unchanged.
    QPoint place = wanted;
    for (const QRect& available : areas) {
        // QRect::right() is left + width - 1, so right() + 1 - width puts the box flush with the
        // right edge. For example, left 0, width 1920 and box width 400 give x = 1520.
        std::vector<int> xs{wanted.x(), available.left(), available.right() + 1 - size.width()};
        std::vector<int> ys{wanted.y(), available.top(), available.bottom() + 1 - size.height()};
        for (const QRect& r : keep_clear) {
            // Three candidates per rectangle: just left of it, just right of it, and aligned with
            // its left edge. The y values follow the same pattern with above and below.
            xs.insert(xs.end(), {r.left() - size.width(), r.right() + 1, r.left()});
            ys.insert(ys.end(), {r.top() - size.height(), r.bottom() + 1, r.top()});
        }
        for (int& x : xs) x = clamped(x, size.width(), available.left(), available.width());
        for (int& y : ys) y = clamped(y, size.height(), available.top(), available.height());
        for (int x : xs) {
            for (int y : ys) {
                const QRect box(QPoint(x, y), size);
                std::vector<std::int64_t> cost;
                for (const QRect& r : keep_clear) cost.push_back(area(box & r));
                const std::int64_t dx = x - wanted.x(), dy = y - wanted.y();
                cost.push_back(dx * dx + dy * dy);
                // The strict < keeps the first of equal costs, so on a tie the earlier area wins,
                // and within an area `wanted` wins as the first candidate.
                if (best.empty() || cost < best) {
                    best = cost;
                    place = QPoint(x, y);
                }
            }
        }
    }
    return place;
}

}  // namespace station
