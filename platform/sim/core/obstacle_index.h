#pragma once

// A uniform grid over the footprints of a set of prisms, for ray casts and circle tests.

#include "shapes.h"

#include <functional>
#include <vector>

namespace sim {

class ObstacleIndex {
public:
    explicit ObstacleIndex(std::vector<Prism> prisms, double cell = 0.1);

    const std::vector<Prism>& prisms() const { return prisms_; }
    bool empty() const { return prisms_.empty(); }
    Box2 bounds() const { return bounds_; }

    // How deep a circle at c of radius r reaches into the prisms whose height range overlaps
    // (zlo, zhi); zero or less when it touches none.
    double penetration(Vec2 c, double r, double zlo, double zhi) const;

    struct Hit {
        double t = 0;  // distance along the unit direction
        int index = -1;
        Vec2 normal;
    };

    // Nearest hit within max_t of a horizontal ray at height z; d must be a unit vector.
    bool raycast(Vec2 o, Vec2 d, double max_t, double z, Hit& hit) const;

    // Every hit within max_t in order of distance, up to and including the first prism for
    // which `opaque` is true. `accept` filters the prisms looked at.
    void raycast_all(Vec2 o, Vec2 d, double max_t, const std::function<bool(const Prism&)>& accept,
                     const std::function<bool(const Prism&)>& opaque, std::vector<Hit>& hits) const;

private:
    // Walks the grid cells along the ray; `visit(cell items, t where the ray leaves the cell)`
    // returns true to stop.
    void walk(Vec2 o, Vec2 d, double max_t,
              const std::function<bool(const std::vector<int>&, double)>& visit) const;

    std::vector<Prism> prisms_;
    Box2 bounds_;
    double cell_;
    int nx_ = 0, ny_ = 0;
    std::vector<std::vector<int>> cells_;
};

}  // namespace sim
