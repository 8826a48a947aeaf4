/*
 * Indexes static prisms in a uniform grid over their joint bounding box, so overlap and ray
 * queries test only nearby prisms. The constructor lists each prism in every cell its footprint
 * box overlaps. penetration scans the cells under a circle's box. walk steps a ray through cells
 * in crossing order and feeds both raycast and raycast_all. A prism may sit in many cells, so each
 * query keeps a list of indices it has already tested.
 */
#include "obstacle_index.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace sim {

static const double inf = std::numeric_limits<double>::infinity();

ObstacleIndex::ObstacleIndex(std::vector<Prism> prisms, double cell)
    : prisms_(std::move(prisms)), cell_(cell) {
    // The bounds start inverted so that the first footprint sets them.
    bounds_ = {inf, inf, -inf, -inf};
    for (const Prism& p : prisms_) {
        const Box2 b = bounds_of(p.foot);
        bounds_ = {std::min(bounds_.x0, b.x0), std::min(bounds_.y0, b.y0),
                   std::max(bounds_.x1, b.x1), std::max(bounds_.y1, b.y1)};
    }
    if (prisms_.empty()) return;
    // Keep the grid at a sane size for worlds of any extent.
    const double span = std::max(bounds_.x1 - bounds_.x0, bounds_.y1 - bounds_.y0);
    // Cells grow to at least 1/512 of the wider side, so neither axis has more than 512 cells. For
    // example, a 1000 m world asked for 0.5 m cells gets cells of about 1.95 m.
    cell_ = std::max(cell_, span / 512);
    nx_ = std::max(1, static_cast<int>(std::ceil((bounds_.x1 - bounds_.x0) / cell_)));
    ny_ = std::max(1, static_cast<int>(std::ceil((bounds_.y1 - bounds_.y0) / cell_)));
    cells_.resize(static_cast<size_t>(nx_) * ny_);
    for (size_t i = 0; i < prisms_.size(); ++i) {
        const Box2 b = bounds_of(prisms_[i].foot);
        // Clamping puts a footprint edge lying on the far bound into the last cell.
        const int ix0 = std::clamp(static_cast<int>((b.x0 - bounds_.x0) / cell_), 0, nx_ - 1);
        const int ix1 = std::clamp(static_cast<int>((b.x1 - bounds_.x0) / cell_), 0, nx_ - 1);
        const int iy0 = std::clamp(static_cast<int>((b.y0 - bounds_.y0) / cell_), 0, ny_ - 1);
        const int iy1 = std::clamp(static_cast<int>((b.y1 - bounds_.y0) / cell_), 0, ny_ - 1);
        for (int iy = iy0; iy <= iy1; ++iy) {
            for (int ix = ix0; ix <= ix1; ++ix)
                cells_[iy * nx_ + ix].push_back(static_cast<int>(i));
        }
    }
}

// Gives r minus the signed distance for the deepest prism whose height range meets (zlo, zhi), or
// -inf when none is near.
double ObstacleIndex::penetration(Vec2 c, double r, double zlo, double zhi) const {
    double deepest = -inf;
    if (prisms_.empty()) return deepest;
    // A circle whose box misses the grid's bounds meets nothing.
    if (c.x + r < bounds_.x0 || c.x - r > bounds_.x1 || c.y + r < bounds_.y0 ||
        c.y - r > bounds_.y1) {
        return deepest;
    }
    const int ix0 = std::clamp(static_cast<int>((c.x - r - bounds_.x0) / cell_), 0, nx_ - 1);
    const int ix1 = std::clamp(static_cast<int>((c.x + r - bounds_.x0) / cell_), 0, nx_ - 1);
    const int iy0 = std::clamp(static_cast<int>((c.y - r - bounds_.y0) / cell_), 0, ny_ - 1);
    const int iy1 = std::clamp(static_cast<int>((c.y + r - bounds_.y0) / cell_), 0, ny_ - 1);
    std::vector<int> seen;
    for (int iy = iy0; iy <= iy1; ++iy) {
        for (int ix = ix0; ix <= ix1; ++ix) {
            for (int i : cells_[iy * nx_ + ix]) {
                if (std::find(seen.begin(), seen.end(), i) != seen.end()) continue;
                seen.push_back(i);
                const Prism& p = prisms_[i];
                // A prism that only touches the range at zlo or zhi does not count.
                if (p.zmax <= zlo || p.zmin >= zhi) continue;
                deepest = std::max(deepest, r - signed_distance(p.foot, c));
            }
        }
    }
    return deepest;
}

// Clips the ray to the grid bounds, then visits cells in the order the ray crosses them. Each
// visit gets the cell's items and the t where the ray leaves the cell, and returns true to stop
// early.
void ObstacleIndex::walk(Vec2 o, Vec2 d, double max_t,
                         const std::function<bool(const std::vector<int>&, double)>& visit) const {
    if (prisms_.empty()) return;
    double t0 = 0, t1 = max_t;
    const double lo[2] = {bounds_.x0, bounds_.y0}, hi[2] = {bounds_.x1, bounds_.y1};
    const double oo[2] = {o.x, o.y}, dd[2] = {d.x, d.y};
    for (int a = 0; a < 2; ++a) {
        // A ray parallel to an axis misses unless its origin lies within that slab.
        if (dd[a] == 0) {
            if (oo[a] < lo[a] || oo[a] > hi[a]) return;
            continue;
        }
        double ta = (lo[a] - oo[a]) / dd[a], tb = (hi[a] - oo[a]) / dd[a];
        if (ta > tb) std::swap(ta, tb);
        t0 = std::max(t0, ta);
        t1 = std::min(t1, tb);
    }
    if (t0 > t1) return;
    const double px = o.x + d.x * t0, py = o.y + d.y * t0;
    int ix = std::clamp(static_cast<int>((px - bounds_.x0) / cell_), 0, nx_ - 1);
    int iy = std::clamp(static_cast<int>((py - bounds_.y0) / cell_), 0, ny_ - 1);
    const int sx = d.x > 0 ? 1 : -1, sy = d.y > 0 ? 1 : -1;
    // This is the t at which the ray meets the next vertical cell line: the cell's upper edge when
    // moving up the axis, its lower edge otherwise.
    double next_x = d.x == 0 ? inf : (bounds_.x0 + (ix + (d.x > 0)) * cell_ - o.x) / d.x;
    double next_y = d.y == 0 ? inf : (bounds_.y0 + (iy + (d.y > 0)) * cell_ - o.y) / d.y;
    // The t between successive crossings of grid lines on that axis.
    const double step_x = d.x == 0 ? inf : cell_ / std::abs(d.x);
    const double step_y = d.y == 0 ? inf : cell_ / std::abs(d.y);
    while (true) {
        const double exit = std::min({next_x, next_y, t1});
        if (visit(cells_[iy * nx_ + ix], exit) || exit >= t1) return;
        if (next_x < next_y) {
            ix += sx;
            next_x += step_x;
        } else {
            iy += sy;
            next_y += step_y;
        }
        // Stepping out of the grid ends the walk.
        if (ix < 0 || iy < 0 || ix >= nx_ || iy >= ny_) return;
    }
}

// Finds the nearest prism hit within max_t whose height range contains z; hit is written only when
// one is found.
bool ObstacleIndex::raycast(Vec2 o, Vec2 d, double max_t, double z, Hit& hit) const {
    Hit best;
    best.t = inf;
    std::vector<int> seen;
    walk(o, d, max_t, [&](const std::vector<int>& items, double exit) {
        for (int i : items) {
            if (std::find(seen.begin(), seen.end(), i) != seen.end()) continue;
            seen.push_back(i);
            const Prism& p = prisms_[i];
            if (z < p.zmin || z > p.zmax) continue;
            double t;
            Vec2 n;
            if (ray_hit(p.foot, o, d, t, n) && t <= max_t && t < best.t) best = {t, i, n};
        }
        // A hit at or before this cell's exit cannot be beaten, because later cells begin beyond
        // it.
        return best.t <= exit;
    });
    if (best.index < 0) return false;
    hit = best;
    return true;
}

// Collects every accepted prism hit within max_t up to and including the nearest opaque one,
// sorted by t.
void ObstacleIndex::raycast_all(Vec2 o, Vec2 d, double max_t,
                                const std::function<bool(const Prism&)>& accept,
                                const std::function<bool(const Prism&)>& opaque,
                                std::vector<Hit>& hits) const {
    hits.clear();
    std::vector<int> seen;
    double stop_at = inf;
    walk(o, d, max_t, [&](const std::vector<int>& items, double exit) {
        for (int i : items) {
            if (std::find(seen.begin(), seen.end(), i) != seen.end()) continue;
            seen.push_back(i);
            const Prism& p = prisms_[i];
            // No height test is made here; accept alone decides which prisms count.
            if (!accept(p)) continue;
            double t;
            Vec2 n;
            if (!ray_hit(p.foot, o, d, t, n) || t > max_t) continue;
            hits.push_back({t, i, n});
            if (opaque(p)) stop_at = std::min(stop_at, t);
        }
        // The walk stops once the nearest opaque hit found lies within the current cell.
        return stop_at <= exit;
    });
    std::sort(hits.begin(), hits.end(), [](const Hit& a, const Hit& b) { return a.t < b.t; });
    // Nothing behind the first opaque body shows; bodies at the same distance all do.
    const auto end =
        std::find_if(hits.begin(), hits.end(), [&](const Hit& h) { return h.t > stop_at + 1e-9; });
    hits.erase(end, hits.end());
}

}  // namespace sim
