/*
 * Keeps each cell's four sides in sides_. set_side writes every interior wall twice, once from
 * each cell, and keeps both copies equal; the constructor fixes the border sides as walls.
 * distances runs a breadth-first flood fill from the targets, and next_direction uses it to pick a
 * neighbour one step nearer, preferring fewer turns.
 */
#include "maze_map.h"

#include <deque>

namespace contestant {

MazeMap::MazeMap() {
    for (auto& cell : sides_) cell.fill(Side::unknown);
    for (int x = 0; x < maze_size; ++x) {
        for (int y = 0; y < maze_size; ++y) {
            for (int dir = 0; dir < 4; ++dir) {
                // Every side facing out of the grid starts closed; the flood fill relies on this
                // to stay inside.
                if (!inside(neighbour({x, y}, dir))) sides_[index({x, y})][dir] = Side::wall;
            }
        }
    }
}

Side MazeMap::side(const Cell& c, int dir) const {
    // Cells outside the grid read as walled on every side.
    if (!inside(c)) return Side::wall;
    return sides_[index(c)][dir];
}

void MazeMap::set_side(const Cell& c, int dir, Side s) {
    if (!inside(c)) return;
    const Cell n = neighbour(c, dir);
    // Border sides cannot be opened, so a side that is not a wall always leads to a cell inside
    // the grid.
    if (!inside(n)) return;  // the border stays closed
    sides_[index(c)][dir] = s;
    sides_[index(n)][opposite(dir)] = s;
}

bool MazeMap::visited(const Cell& c) const { return inside(c) && visited_[index(c)]; }

void MazeMap::mark_visited(const Cell& c) {
    if (inside(c)) visited_[index(c)] = true;
}

std::vector<int> MazeMap::distances(const std::vector<Cell>& targets, bool known_only) const {
    std::vector<int> dist(maze_size * maze_size, -1);
    std::deque<Cell> queue;
    for (const Cell& t : targets) {
        // Targets outside the grid or given twice are skipped.
        if (inside(t) && dist[index(t)] < 0) {
            dist[index(t)] = 0;
            queue.push_back(t);
        }
    }
    while (!queue.empty()) {
        const Cell c = queue.front();
        queue.pop_front();
        for (int dir = 0; dir < 4; ++dir) {
            const Side s = side(c, dir);
            // Unknown sides count as passable unless `known_only` is set.
            if (s == Side::wall || (known_only && s != Side::open)) continue;
            const Cell n = neighbour(c, dir);
            if (dist[index(n)] >= 0) continue;
            dist[index(n)] = dist[index(c)] + 1;
            queue.push_back(n);
        }
    }
    return dist;
}

int MazeMap::next_direction(const Cell& from, int heading, const std::vector<Cell>& targets,
                            bool known_only) const {
    if (!inside(from)) return -1;
    const std::vector<int> dist = distances(targets, known_only);
    const int here = dist[index(from)];
    // 0 means `from` is already a target; -1 means no target can be reached.
    if (here <= 0) return -1;
    // Straight on first, then right, left and back: fewer turns on equal paths.
    for (int turn : {0, 1, 3, 2}) {
        const int dir = (heading + turn) % 4;
        const Side s = side(from, dir);
        if (s == Side::wall || (known_only && s != Side::open)) continue;
        const Cell n = neighbour(from, dir);
        if (dist[index(n)] == here - 1) return dir;
    }
    return -1;
}

std::vector<Cell> goal_cells() { return {{7, 7}, {7, 8}, {8, 7}, {8, 8}}; }

}  // namespace contestant
