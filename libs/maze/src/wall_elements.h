#pragma once

// The three elements of one maze wall: red strip, white body, wall collision, for the cell in
// grid row x (from the north) and column y (from the west); flag non-zero is the west wall,
// zero the south wall.

#include <pugixml.hpp>

#include <string>

#include "maze/element.h"

namespace maze {

// X or Y of a wall pose: rounded to two decimals, printed as the shortest round-trip text.
std::string pose_coordinate(double value);

// "X Y" of the wall's pose.
std::string wall_position(int x, int y, int flag);

enum class WallPart { red_strip, white_body, collision };

// Inserts the element of that wall part into `mark`'s parent, directly in front of `mark`,
// and returns it; `position` is wall_position(x, y, flag). Throws std::bad_alloc when the document
// runs out of memory, leaving nothing of the part behind.
pugi::xml_node insert_wall_part(pugi::xml_node mark, WallPart part, int x, int y, int flag,
                                const std::string& position);

// Appends that wall part to `out` in the world file form of a generated element (as
// world_text writes the element that insert_wall_part makes).
void append_wall_part(std::string& out, WallPart part, int x, int y, int flag,
                      const std::string& position);

Element wall_red_strip(int x, int y, int flag);
Element wall_white_body(int x, int y, int flag);
Element wall_collision(int x, int y, int flag);

}  // namespace maze
