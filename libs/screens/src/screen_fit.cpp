/*
 * Places a rectangle in one of several available areas so that it covers as little as possible of
 * given rectangles. For each area, place_clear_of tries a few sizes: the wanted size shrunk to the
 * area, and to the free strips beside each rectangle to keep clear. For each size it tries
 * positions snapped to the edges of the area and of the rectangles, and keeps the candidate whose
 * cost vector compares smallest. fit is the case of one area with nothing to keep clear.
 */
#include "screens/screen_fit.h"

#include <algorithm>
#include <cstdint>

namespace screens {

// Keeps [at, at+length) inside [low, low+span): at itself, else flush with the far end, else low.
// E.g. at=90, length=30, span 0..100 gives 70; length 120 gives 0.
int clamped(int at, int length, int low, int span) {
    return std::max(low, std::min(at, low + span - length));
}

namespace {

// 64-bit so that large areas cannot overflow int; an empty rectangle counts 0.
std::int64_t area(const QRect& r) { return r.isEmpty() ? 0 : std::int64_t(r.width()) * r.height(); }

QSize fitted_size(const QSize& wanted, const QSize& room, const QSize& minimum, bool keep_aspect) {
    // With keep_aspect both sides get one factor: wanted 400x200 in room 300x300 bounds to
    // 300x200, the scale is min(0.75, 1.5), giving 300x150; the minimum then wins even over the
    // room.
    QSize size = wanted.boundedTo(room);
    if (keep_aspect && size != wanted && !wanted.isEmpty()) {
        const double scale = std::min(double(room.width()) / wanted.width(),
                                      double(room.height()) / wanted.height());
        size = QSize(std::max(1, int(wanted.width() * scale)),
                     std::max(1, int(wanted.height() * scale)));
    }
    return size.expandedTo(minimum);
}

// The rooms beside, above and below `r` on `available`.
std::vector<QRect> rooms_around(const QRect& r, const QRect& available) {
    // Left, right, top and bottom strips; a strip is empty where r touches that side of the area.
    return {QRect(available.topLeft(), QPoint(r.left() - 1, available.bottom())),
            QRect(QPoint(r.right() + 1, available.top()), available.bottomRight()),
            QRect(available.topLeft(), QPoint(available.right(), r.top() - 1)),
            QRect(QPoint(available.left(), r.bottom() + 1), available.bottomRight())};
}

}  // namespace

QRect place_clear_of(const QRect& wanted, const std::vector<QRect>& areas,
                     const std::vector<QRect>& keep_clear, const QSize& minimum, bool keep_aspect) {
    // Covered areas in the order of keep_clear, the size lost, the squared distance to `wanted`.
    std::vector<std::int64_t> best;
    QRect place = wanted;
    for (const QRect& available : areas) {
        std::vector<QSize> sizes = {
            fitted_size(wanted.size(), available.size(), minimum, keep_aspect)};
        for (const QRect& r : keep_clear) {
            if (!r.intersects(available)) continue;
            for (const QRect& room : rooms_around(r & available, available))
                if (room.width() >= minimum.width() && room.height() >= minimum.height() &&
                    !room.isEmpty())
                    sizes.push_back(fitted_size(wanted.size(), room.size(), minimum, keep_aspect));
        }
        std::sort(sizes.begin(), sizes.end(), [](const QSize& a, const QSize& b) {
            return std::make_pair(a.width(), a.height()) < std::make_pair(b.width(), b.height());
        });
        // std::unique needs the sort above to drop duplicates.
        sizes.erase(std::unique(sizes.begin(), sizes.end()), sizes.end());
        for (const QSize& size : sizes) {
            // x candidates: wanted, flush left, flush right; below, for each rectangle: just left
            // of it, just right of it, and aligned with its left edge.
            std::vector<int> xs{wanted.x(), available.left(), available.right() + 1 - size.width()};
            std::vector<int> ys{wanted.y(), available.top(),
                                available.bottom() + 1 - size.height()};
            for (const QRect& r : keep_clear) {
                xs.insert(xs.end(), {r.left() - size.width(), r.right() + 1, r.left()});
                ys.insert(ys.end(), {r.top() - size.height(), r.bottom() + 1, r.top()});
            }
            // Clamping keeps every candidate inside the area unless the size exceeds it.
            for (int& x : xs) x = clamped(x, size.width(), available.left(), available.width());
            for (int& y : ys) y = clamped(y, size.height(), available.top(), available.height());
            for (int x : xs) {
                for (int y : ys) {
                    const QRect candidate(QPoint(x, y), size);
                    std::vector<std::int64_t> cost;
                    for (const QRect& r : keep_clear) cost.push_back(area(candidate & r));
                    // The size lost against the wanted area; never negative.
                    cost.push_back(std::max<std::int64_t>(0, area(wanted) - area(candidate)));
                    const std::int64_t dx = x - wanted.x(), dy = y - wanted.y();
                    cost.push_back(dx * dx + dy * dy);
                    // Strict less keeps the first candidate found on a tie.
                    if (best.empty() || cost < best) {
                        best = cost;
                        place = candidate;
                    }
                }
            }
        }
    }
    // With no areas, wanted comes back unchanged.
    return place;
}

QRect fit(const QRect& wanted, const QRect& available, const QSize& minimum) {
    return place_clear_of(wanted, {available}, {}, minimum);
}

}  // namespace screens
