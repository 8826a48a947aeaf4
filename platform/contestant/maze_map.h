#pragma once

// What the mouse knows of the maze's walls, and the flood fill that plans its way.

#include "maze_cells.h"

#include <array>
#include <vector>

namespace contestant {

enum class Side { unknown, open, wall };

class MazeMap {
public:
    // Only the outer border is known (closed).
    MazeMap();

    Side side(const Cell& c, int dir) const;
    // Records one side of a cell and the same wall seen from the neighbour.
    void set_side(const Cell& c, int dir, Side s);
    bool visited(const Cell& c) const;
    void mark_visited(const Cell& c);

    // Steps from every cell to the nearest target over sides not known closed (with
    // `known_only`, over sides known open only); -1 where no target can be reached.
    std::vector<int> distances(const std::vector<Cell>& targets, bool known_only = false) const;

    // The direction of the next move from `from` towards the nearest target: a neighbour one
    // step nearer, straight on (`heading`) when that is one; -1 when no target is reachable.
    int next_direction(const Cell& from, int heading, const std::vector<Cell>& targets,
                       bool known_only = false) const;

private:
    static int index(const Cell& c) { return c.x * maze_size + c.y; }
    std::array<std::array<Side, 4>, maze_size * maze_size> sides_{};
    std::array<bool, maze_size * maze_size> visited_{};
};

// The four centre cells.
std::vector<Cell> goal_cells();

}  // namespace contestant
