// The search model's state and its one-cell operations.

#include "re_micromouse.h"

#include <stdexcept>

#include "common/utf8.h"
#include "search_rules.h"

using verifier::SearchError;

namespace {

// Each knowledge-map entry has five characters: the visited flag, then the sides in side_index
// order (west, south, east, north).
constexpr std::size_t kEntryWidth = 5;
const char* const kStartEntry = "10001";  // visited, closed west, south, east, open north

std::string cell_text(int x, int y) {
    return "(" + std::to_string(x) + ", " + std::to_string(y) + ")";
}

}  // namespace

ReMicromouse::ReMicromouse(const verifier::MazeGrid& array, int id) {
    valuesinit();
    this->array = array;
    this->id = id;
}

void ReMicromouse::valuesinit() {
    // "00000" means unvisited with all sides closed. The start cell is pre-marked visited, so
    // moveoneblock never overwrites it on the walk home.
    for (auto& column : mapblock) column.fill("00000");
    mapblock[0][0] = kStartEntry;
    crosswaystack.clear();
    mouse_x = 0;
    mouse_y = 0;
    dir = 0;
}

void ReMicromouse::coordinateupdate() {
    // A heading outside 0 to 3 leaves the position unchanged. Example: the mouse at (15, 4)
    // heading east would reach x 16 and throws.
    if (dir < 0 || dir > 3) return;
    const int x = mouse_x + verifier::step_x(dir);
    const int y = mouse_y + verifier::step_y(dir);
    if (!verifier::inside_maze(x, y)) {
        throw SearchError("the mouse in cell " + cell_text(mouse_x, mouse_y) + " heading " +
                          verifier::heading_name(dir) +
                          " would leave the 16 by 16 maze; check the maze file for an opening in "
                          "the outer wall or a start cell open to the east");
    }
    mouse_x = x;
    mouse_y = y;
}

void ReMicromouse::savewallinfo() {
    // A short grid entry is padded with blanks, which read as walls.
    std::string entry =
        common::utf8::first_chars("1" + array.at(15 - mouse_y).at(mouse_x), kEntryWidth);
    entry.append(kEntryWidth - common::utf8::char_count(entry), ' ');
    mapblock[mouse_x][mouse_y] = entry;
}

void ReMicromouse::turnright() { dir = (dir + 1) % 4; }
// Adding 3 instead of subtracting 1 keeps the result in 0 to 3. Example: 0 (north) turns to 3
// (west).
void ReMicromouse::turnleft() { dir = (dir + 3) % 4; }
void ReMicromouse::turnback() { dir = (dir + 2) % 4; }

void ReMicromouse::moveoneblock() {
    coordinateupdate();
    // Walls are recorded only on the first visit. A later entry into the cell keeps the recorded
    // entry.
    if (verifier::unvisited(mapblock[mouse_x][mouse_y])) savewallinfo();
}

RelativeWalls ReMicromouse::abs_to_rel() const {
    if (dir < 0 || dir > 3) throw std::logic_error("heading code outside 0 to 3");
    const std::string& entry = mapblock[mouse_x][mouse_y];
    auto side = [&](int turn) {
        // side(turn) reads the side of heading dir + turn. Example: facing east (1), front reads
        // index 3, right reads south's index 2, back reads index 1 and left reads north's index 4.
        return std::string(common::utf8::char_at(entry, verifier::side_index((dir + turn) % 4)));
    };
    return {side(0), side(1), side(2), side(3)};
}

std::array<double, 5> ReMicromouse::get_laser() const {
    const RelativeWalls walls = abs_to_rel();
    // Only an exact "1" (open) gives the long range 0.5. Every other character gives 0.1.
    auto range = [](const std::string& wall) { return wall == "1" ? 0.5 : 0.1; };
    return {range(walls.leftpath), 0, range(walls.frontpath), 0, range(walls.rightpath)};
}

bool ReMicromouse::destinationcheck() const {
    // True in exactly the four centre cells.
    return (mouse_x == 7 || mouse_x == 8) && (mouse_y == 7 || mouse_y == 8);
}

int ReMicromouse::crosswaycheck() const {
    int count = 0;
    for (int heading = 0; heading < 4; ++heading) {
        // way_open rejects a heading that leaves the maze before the neighbour is indexed, so the
        // mapblock lookup stays in range.
        if (verifier::way_open(mapblock, mouse_x, mouse_y, heading) &&
            verifier::unvisited(mapblock[mouse_x + verifier::step_x(heading)]
                                        [mouse_y + verifier::step_y(heading)])) {
            ++count;
        }
    }
    return count;
}
