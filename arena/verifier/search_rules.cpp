/*
 * Holds the grid rules that the search model and the verifier share: heading steps, reading a
 * knowledge-map entry, breadth-first step maps, walking a step map downhill, and the exploration
 * loop. On each pass, explore does one of three things. At a goal cell, it walks home. With an
 * open, unvisited neighbour, it turns by the strategy and moves in, remembering cells that had
 * more than one such neighbour. Otherwise it turns back and walks by step map to the last
 * remembered cell. Each follow_step_map call replaces m.mapstep with the map for its own target.
 * The cycle count, the move count and the queue bound every loop, and the first two end a run with
 * SearchError.
 */
#include "search_rules.h"

#include <array>

#include "common/utf8.h"
#include "re_micromouse.h"

namespace verifier {
namespace {

std::string cell_text(int x, int y) {
    return "(" + std::to_string(x) + ", " + std::to_string(y) + ")";
}

int visited_cells(const KnowledgeMap& map) {
    int count = 0;
    for (const auto& column : map) {
        for (const auto& entry : column) count += unvisited(entry) ? 0 : 1;
    }
    return count;
}

}  // namespace

const char* heading_name(int heading) {
    static const char* const kNames[4] = {"north", "east", "south", "west"};
    // Any out-of-range heading is named "nowhere", so error messages can name any `dir`.
    return heading >= 0 && heading < 4 ? kNames[heading] : "nowhere";
}

// Heading 0 (north) increases y and heading 1 (east) increases x.
int step_x(int heading) { return heading == 1 ? 1 : heading == 3 ? -1 : 0; }
int step_y(int heading) { return heading == 0 ? 1 : heading == 2 ? -1 : 0; }
// Example: east (1) gives index 3 and north (0) gives index 4.
int side_index(int heading) { return 4 - heading; }

bool side_open(std::string_view entry, int heading) {
    return common::utf8::char_at(entry, std::size_t(side_index(heading))) == "1";
}

bool unvisited(std::string_view entry) { return common::utf8::char_at(entry, 0) == "0"; }

bool way_open(const KnowledgeMap& map, int x, int y, int heading) {
    return side_open(map[x][y], heading) && inside_maze(x + step_x(heading), y + step_y(heading));
}

StepMap build_step_map(const KnowledgeMap& map, int dx, int dy) {
    if (!inside_maze(dx, dy)) {
        throw SearchError("the step map's target " + cell_text(dx, dy) +
                          " lies outside the 16 by 16 maze");
    }
    StepMap steps;
    for (auto& column : steps) column.fill(kUnreached);
    // Breadth first: each cell is numbered once, with its least distance.
    std::array<Cell, kMazeSize * kMazeSize> queue;
    std::size_t head = 0, tail = 0;
    // The target is numbered 1, an open neighbour of it 2, and so on. Cells with no recorded way
    // to the target keep kUnreached.
    steps[dx][dy] = 1;
    queue[tail++] = {dx, dy};
    while (head < tail) {
        const auto [x, y] = queue[head++];
        const int next = steps[x][y] + 1;
        // Stops numbering before a value would reach the kUnreached mark.
        if (next >= kUnreached) continue;
        for (int heading = 0; heading < 4; ++heading) {
            if (!way_open(map, x, y, heading)) continue;
            const int nx = x + step_x(heading), ny = y + step_y(heading);
            if (steps[nx][ny] != kUnreached) continue;
            steps[nx][ny] = next;
            queue[tail++] = {nx, ny};
        }
    }
    return steps;
}

int downhill_heading(const ReMicromouse& m, int previous) {
    const StepMap& steps = m.mapstep.value();
    const int s = steps[m.mouse_x][m.mouse_y];
    for (int heading = 0; heading < 4; ++heading) {
        if (way_open(m.mapblock, m.mouse_x, m.mouse_y, heading) &&
            steps[m.mouse_x + step_x(heading)][m.mouse_y + step_y(heading)] < s) {
            return heading;
        }
    }
    // At the target or in an unreached cell, no neighbour is lower. The previous heading is
    // returned so the walk keeps its direction.
    return previous;
}

void turn_to(ReMicromouse& m, int heading) {
    // The turn count decides the turn. Example: facing west (3) toward north (0) gives (0 - 3 + 4)
    // % 4 = 1, a right turn.
    switch ((heading - m.dir + 4) % 4) {
        case 1:
            m.turnright();
            break;
        case 2:
            m.turnback();
            break;
        case 3:
            m.turnleft();
            break;
        default:
            break;
    }
}

int follow_step_map(ReMicromouse& m, int dx, int dy, const PathOptions& options) {
    m.mapstepedit(dx, dy);
    // North is the fallback heading for the first move when no neighbour is lower.
    int heading = 0;
    int moves = 0;
    while (m.mouse_x != dx || m.mouse_y != dy) {
        // The limit is checked before each move, so exactly max_moves moves are allowed.
        if (moves >= options.max_moves) {
            throw SearchError("path following to " + cell_text(dx, dy) + " did not arrive within " +
                              std::to_string(options.max_moves) + " moves");
        }
        if (options.before_move) options.before_move();
        heading = downhill_heading(m, heading);
        turn_to(m, heading);
        m.moveoneblock();
        ++moves;
        // Checked only after a move, so the walk ends in the goal cell it has just entered.
        if (options.stop_at_goal && m.destinationcheck()) break;
    }
    return moves;
}

Exploration explore(ReMicromouse& m, const std::function<void()>& before_cycle, int max_cycles) {
    Exploration run;
    // Back-tracking that passes through a goal cell ends the exploration there.
    PathOptions backtrack;
    // When backtracking passes through a goal cell, the walk stops there and the next pass
    // finishes the exploration.
    backtrack.stop_at_goal = true;
    for (;;) {
        if (run.cycles >= max_cycles) {
            throw SearchError("the exploration did not reach a goal cell within " +
                              std::to_string(max_cycles) + " cycles");
        }
        ++run.cycles;
        if (before_cycle) before_cycle();
        if (m.destinationcheck()) {
            run.destination = {m.mouse_x, m.mouse_y};
            // The mouse faces back the way it came before walking home. home_moves is counted
            // apart from the exploring moves.
            m.turnback();
            run.home_moves = follow_step_map(m, 0, 0);
            return run;
        }
        const int ways = m.crosswaycheck();
        if (ways > 0) {
            // Only a cell with two or more unvisited ways is kept. With one way, nothing is left
            // to return for after this move.
            if (ways > 1) m.crosswaystack.emplace_back(m.mouse_x, m.mouse_y);
            m.crosswaychoice();
            m.moveoneblock();
            ++run.moves;
            continue;
        }
        // Dead end. The remembered branch may have no unvisited way left by now, and then the next
        // pass turns back again and takes the next cell off the stack.
        m.turnback();
        if (m.crosswaystack.empty()) {
            throw SearchError("no goal cell can be reached: the mouse explored all " +
                              std::to_string(visited_cells(m.mapblock)) +
                              " cells it can reach from the start cell without entering one of "
                              "the centre cells (7, 7), (7, 8), (8, 7), (8, 8)");
        }
        const Cell branch = m.crosswaystack.back();
        m.crosswaystack.pop_back();
        run.moves += follow_step_map(m, branch.first, branch.second, backtrack);
    }
}

}  // namespace verifier
