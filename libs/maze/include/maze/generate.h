#pragma once

// World generator for the station (library `generate`): turns a maze grid into a simulator
// world file built on the world template.

#include <pugixml.hpp>

#include <optional>
#include <string>
#include <unordered_set>

#include "maze/element.h"
#include "maze/maze_grid.h"

namespace generate {

class Generate {
public:
    // Parses the built-in world template, or the template file `file` (UTF-8 text) when
    // given. Throws std::runtime_error when the file cannot be read or the text is not
    // well-formed XML with an <sdf> root and a <mymark> element (messages name file and line).
    explicit Generate(const std::optional<std::string>& file = std::nullopt);
    Generate(const Generate&) = delete;
    Generate& operator=(const Generate&) = delete;

    // The three elements of one wall of the cell in grid row x, column y; flag non-zero
    // selects the west wall ("W"), zero the south wall ("S").
    static maze::Element visual_red(int x, int y, int flag);
    static maze::Element visual_white(int x, int y, int flag);
    static maze::Element collision_all(int x, int y, int flag);

    // Adds the west and south walls that `wall` marks ("0" as its fourth and third character
    // from the end) in front of <mymark>. Throws std::out_of_range for a code shorter than
    // four characters, before adding anything.
    void generate_single(int x, int y, const std::string& wall);

    // generate_single for every cell, rows 0..15 outer, columns 0..15 inner. Throws
    // std::out_of_range at the first cell the grid lacks.
    void generate_all(const maze::MazeGrid& walls);

    // The world file text: the <sdf> element in the world file form.
    std::string text() const;

    // Writes text() to `file` through a temporary file in the same folder and a rename, so a
    // failed write leaves any earlier file untouched. Throws std::runtime_error naming the path.
    void save(const std::string& file) const;

    // The world document. Change it only through the operations above: the generator keeps
    // track of the <mymark> element and of the elements it inserted.
    pugi::xml_document soup;

private:
    pugi::xml_node mark_;
    std::unordered_set<const void*> generated_;
};

}  // namespace generate
