#pragma once

// Cells, headings and angles of the maze (common/maze_geometry.h) in the world frame.

#include <cmath>

#include "common/maze_geometry.h"

namespace contestant {

constexpr int maze_size = maze_geometry::cells_per_side;
using maze_geometry::cell_size;
using maze_geometry::maze_half;

struct Cell {
    int x = 0, y = 0;  // column from the west, row from the south
    bool operator==(const Cell& o) const { return x == o.x && y == o.y; }
    bool operator!=(const Cell& o) const { return !(*this == o); }
};

// Compass directions, in the order of the station's heading codes.
enum Direction { north = 0, east = 1, south = 2, west = 3 };

inline bool inside(const Cell& c) {
    return c.x >= 0 && c.x < maze_size && c.y >= 0 && c.y < maze_size;
}

inline Cell neighbour(const Cell& c, int dir) {
    static const int dx[] = {0, 1, 0, -1};
    static const int dy[] = {1, 0, -1, 0};
    return {c.x + dx[dir], c.y + dy[dir]};
}

inline int opposite(int dir) { return (dir + 2) % 4; }

inline bool is_goal(const Cell& c) { return (c.x == 7 || c.x == 8) && (c.y == 7 || c.y == 8); }

// The cell of a world position, as the station computes it (truncated toward zero).
inline Cell cell_of(double x, double y) {
    return {static_cast<int>((x + maze_half) / cell_size),
            static_cast<int>((y + maze_half) / cell_size)};
}

inline double centre_x(const Cell& c) { return maze_geometry::centre(c.x); }
inline double centre_y(const Cell& c) { return maze_geometry::centre(c.y); }

// Angle in (-pi, pi].
inline double wrap_angle(double a) {
    a = std::remainder(a, 2 * M_PI);
    return a <= -M_PI ? a + 2 * M_PI : a;
}

// Yaw (rad) of a compass direction: north pi/2, east 0, south -pi/2, west pi.
inline double direction_yaw(int dir) { return wrap_angle(M_PI / 2 - dir * M_PI / 2); }

// The compass direction nearest to a yaw.
inline int nearest_direction(double yaw) {
    const int quarter = static_cast<int>(std::lround(wrap_angle(yaw) / (M_PI / 2)));  // -2..2
    return ((1 - quarter) % 4 + 4) % 4;
}

// Yaw of an orientation quaternion (rotation about z).
inline double quaternion_yaw(double x, double y, double z, double w) {
    return std::atan2(2 * (w * z + x * y), 1 - 2 * (y * y + z * z));
}

}  // namespace contestant
