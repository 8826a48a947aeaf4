#pragma once

#include <pugixml.hpp>

#include <string>

#include "world_document.h"

namespace maze {

// The world file form of the document's first <sdf> element: template content compact
// (each whitespace run holding a line break becomes one line break, empty elements in the
// short form, attributes sorted by name, double quotes), elements in `generated` back to back
// with start and end tags even when empty. No declaration, no final line break.
std::string world_text(const pugi::xml_document& doc, const GeneratedSet& generated);

// Writes world_text to `file` atomically (write_file_atomically).
void save_world_file(const pugi::xml_document& doc, const GeneratedSet& generated,
                     const std::string& file);

// The same for a document without generated elements, with `in_front_of_mark` (world file
// text, as append_grid_walls makes it) written directly in front of the element `mark`.
void save_world_file(const pugi::xml_document& doc, const pugi::xml_node& mark,
                     const std::string& in_front_of_mark, const std::string& file);

}  // namespace maze
