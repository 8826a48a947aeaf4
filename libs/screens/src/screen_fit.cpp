#include "screens/screen_fit.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace screens {

int clamped(int at, int length, int low, int span) {
    return std::max(low, std::min(at, low + span - length));
}

namespace {

QSize fitted_size(const QSize& wanted, const QSize& room, const QSize& minimum, bool keep_aspect) {
    QSize size = wanted.boundedTo(room);
    if (keep_aspect && size != wanted && !wanted.isEmpty()) {
        const double scale = std::min(double(room.width()) / wanted.width(),
                                      double(room.height()) / wanted.height());
        size = QSize(std::max(1, int(wanted.width() * scale)),
                     std::max(1, int(wanted.height() * scale)));
    }
    return size.expandedTo(minimum);
}

QRect fitted(const QRect& wanted, const QRect& available, const QSize& minimum, bool keep_aspect) {
    const QSize size = fitted_size(wanted.size(), available.size(), minimum, keep_aspect);
    return QRect(clamped(wanted.x(), size.width(), available.x(), available.width()),
                 clamped(wanted.y(), size.height(), available.y(), available.height()),
                 size.width(), size.height());
}

std::int64_t area(const QSize& s) { return std::int64_t(s.width()) * s.height(); }

}  // namespace

QRect fit(const QRect& wanted, const QRect& available, const QSize& minimum) {
    return fitted(wanted, available, minimum, false);
}

QRect fit_clear_of(const QRect& wanted, const QRect& available, const QRect& keep_clear,
                   const QSize& minimum, bool keep_aspect) {
    const QRect clear = keep_clear & available;
    if (available.contains(wanted) && !wanted.intersects(clear)) return wanted;
    if (clear.isEmpty()) return fitted(wanted, available, minimum, keep_aspect);
    const std::vector<QRect> parts = {
        QRect(available.topLeft(), QPoint(clear.left() - 1, available.bottom())),
        QRect(QPoint(clear.right() + 1, available.top()), available.bottomRight()),
        QRect(available.topLeft(), QPoint(available.right(), clear.top() - 1)),
        QRect(QPoint(available.left(), clear.bottom() + 1), available.bottomRight())};
    QRect best;
    std::int64_t best_distance = 0;
    for (const QRect& part : parts) {
        if (part.width() < minimum.width() || part.height() < minimum.height() || part.isEmpty())
            continue;
        const QRect r = fitted(wanted, part, minimum, keep_aspect);
        const std::int64_t dx = r.x() - wanted.x(), dy = r.y() - wanted.y();
        const std::int64_t distance = dx * dx + dy * dy;
        if (best.isNull() || area(r.size()) > area(best.size()) ||
            (area(r.size()) == area(best.size()) && distance < best_distance)) {
            best = r;
            best_distance = distance;
        }
    }
    return best.isNull() ? fitted(wanted, available, minimum, keep_aspect) : best;
}

}  // namespace screens
