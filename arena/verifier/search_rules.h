#pragma once

// Rules that the search model, its drivers and the verifier's animation share.

#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "maze_grid.h"

class ReMicromouse;

namespace verifier {

// A search that cannot go on: a move off the maze, no branch cell left, no goal in time.
class SearchError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Upper bounds that end a run that would otherwise not end.
constexpr int kMaxExploreCycles = 16 * 256;
constexpr int kMaxPathMoves = 16 * 256;

// Heading codes 0 north, 1 east, 2 south, 3 west.
const char* heading_name(int heading);
int step_x(int heading);
int step_y(int heading);
// Index of the heading's side in a knowledge-map entry (west 1, south 2, east 3, north 4).
int side_index(int heading);

// True when the entry shows the side of `heading` open ("1").
bool side_open(std::string_view entry, int heading);
// True when the entry's visited flag is exactly "0".
bool unvisited(std::string_view entry);

// True when the cell (x, y) shows the side of `heading` open and that side leads to a
// cell of the maze: a side open towards the outside counts as closed.
bool way_open(const KnowledgeMap& map, int x, int y, int heading);

// The step map for target (dx, dy): 1 + the least number of moves over recorded openings.
StepMap build_step_map(const KnowledgeMap& map, int dx, int dy);

// The first heading, north, east, south, west, that leads from the mouse's cell over an
// open side to a strictly lower step value; `previous` when none does.
int downhill_heading(const ReMicromouse& m, int previous);

// Turns the mouse to face `heading`.
void turn_to(ReMicromouse& m, int heading);

struct PathOptions {
    bool stop_at_goal = false;          // end early on entering a goal cell
    std::function<void()> before_move;  // called before every move
    int max_moves = kMaxPathMoves;      // more moves end the walk with SearchError
};

// Builds the step map for (dx, dy) and walks the mouse down it; returns the moves made.
int follow_step_map(ReMicromouse& m, int dx, int dy, const PathOptions& options = {});

struct Exploration {
    Cell destination{0, 0};
    int cycles = 0;      // passes of the exploration loop, the one in the goal cell included
    int moves = 0;       // moves from the start until the goal cell was entered
    int home_moves = 0;  // moves from the goal cell back to the start cell
};

// The exploration loop: explores until a goal cell is entered, then returns to the start
// cell. `before_cycle` runs at the start of every pass. Throws SearchError when no goal
// cell can be reached or the loop would run past `max_cycles`.
Exploration explore(ReMicromouse& m, const std::function<void()>& before_cycle = {},
                    int max_cycles = kMaxExploreCycles);

}  // namespace verifier
