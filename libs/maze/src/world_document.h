#pragma once

// The world document behind both world generators: template parsing, wall insertion in front
// of <mymark>, and the bookkeeping that the world file form needs.

#include <pugixml.hpp>

#include <string>
#include <unordered_set>

#include "maze/element.h"
#include "maze/maze_grid.h"

namespace maze {

using GeneratedSet = std::unordered_set<const void*>;

// Parses template text (comments and whitespace kept) into doc and returns its first
// <mymark>. Throws std::runtime_error naming `source` and the line for text that is not
// well-formed XML, and for a document without <sdf> or <mymark>.
pugi::xml_node load_world_template(pugi::xml_document& doc, const std::string& text,
                                   const std::string& source);

// Reads a template file (UTF-8 text) and loads it as above.
pugi::xml_node load_world_template_file(pugi::xml_document& doc, const std::string& path);

// The west and south walls that `wall` marks for grid cell (x, y), each as red strip, white
// body and wall collision. Throws std::out_of_range for a code shorter than four characters.
void add_cell_walls(pugi::xml_node mark, GeneratedSet& generated, int x, int y,
                    const std::string& wall);

// add_cell_walls for rows 0..15 and columns 0..15 of the grid. Throws std::out_of_range at
// the first entry the grid lacks.
void add_grid_walls(pugi::xml_node mark, GeneratedSet& generated, const MazeGrid& walls);

// The walls that add_grid_walls inserts, in the world file form that world_text gives them,
// appended to `out`; the same checks and errors.
void append_grid_walls(std::string& out, const MazeGrid& walls);

// First element of that name in document order, or a null node.
pugi::xml_node first_element(const pugi::xml_node& root, const char* name);

}  // namespace maze
