// Crossway strategies: which way to face at a cell with an open, unvisited neighbour.

#include "re_micromouse.h"
#include "search_rules.h"

namespace {

// Turns relative to the heading: 0 front, 1 right, 3 left.
enum Side { kFront = 0, kRight = 1, kLeft = 3 };

// Turns to the first of the three sides that is open with an unvisited cell behind it.
void prefer(ReMicromouse& m, Side first, Side second, Side third) {
    // Only front, right and left are tried. The way back is never chosen here.
    const RelativeWalls walls = m.abs_to_rel();
    for (Side side : {first, second, third}) {
        const std::string& wall = side == kFront   ? walls.frontpath
                                  : side == kRight ? walls.rightpath
                                                   : walls.leftpath;
        // Side values are turn counts, so adding them to `dir` gives the absolute heading.
        // Example: facing south (2), kLeft (3) gives (2 + 3) % 4 = 1, east.
        const int heading = (m.dir + side) % 4;
        const int x = m.mouse_x + verifier::step_x(heading);
        const int y = m.mouse_y + verifier::step_y(heading);
        // The inside_maze check runs before mapblock is indexed. If no side qualifies, the
        // function returns without turning.
        if (wall != "1" || !verifier::inside_maze(x, y) || !verifier::unvisited(m.mapblock[x][y])) {
            continue;
        }
        // Front needs no turn, so only right and left turn the model.
        if (side == kRight) m.turnright();
        if (side == kLeft) m.turnleft();
        return;
    }
}

}  // namespace

void ReMicromouse::rightmethod() { prefer(*this, kRight, kFront, kLeft); }
void ReMicromouse::leftmethod() { prefer(*this, kLeft, kFront, kRight); }
void ReMicromouse::frontrightmethod() { prefer(*this, kFront, kRight, kLeft); }
void ReMicromouse::frontleftmethod() { prefer(*this, kFront, kLeft, kRight); }

void ReMicromouse::centralmethod() {
    // Sides facing the centre first; rows: dir 0..3 for each half.
    using Rule = void (ReMicromouse::*)();
    static const Rule kSouthWest[4] = {&ReMicromouse::frontrightmethod,
                                       &ReMicromouse::frontleftmethod, &ReMicromouse::leftmethod,
                                       &ReMicromouse::rightmethod};
    static const Rule kNorthWest[4] = {&ReMicromouse::rightmethod, &ReMicromouse::frontrightmethod,
                                       &ReMicromouse::frontleftmethod, &ReMicromouse::leftmethod};
    static const Rule kSouthEast[4] = {&ReMicromouse::frontleftmethod, &ReMicromouse::leftmethod,
                                       &ReMicromouse::rightmethod, &ReMicromouse::frontrightmethod};
    static const Rule kNorthEast[4] = {&ReMicromouse::leftmethod, &ReMicromouse::rightmethod,
                                       &ReMicromouse::frontrightmethod,
                                       &ReMicromouse::frontleftmethod};
    // The maze is split at 8 into four quarters. Example: at (3, 2) facing north the quarter is
    // south-west and the rule is frontrightmethod, so the mouse tries north first, then east, both
    // toward the centre.
    if (dir < 0 || dir > 3) return;
    const bool west = mouse_x < 8;
    const bool south = mouse_y < 8;
    const Rule* rules =
        west ? (south ? kSouthWest : kNorthWest) : (south ? kSouthEast : kNorthEast);
    (this->*rules[dir])();
}

void ReMicromouse::crosswaychoice() {
    // Any id other than 0, 1 or 2 leaves the heading unchanged. The front-first methods are
    // reached only through centralmethod.
    if (id == 0) {
        centralmethod();
    } else if (id == 1) {
        rightmethod();
    } else if (id == 2) {
        leftmethod();
    }
}
