/*
 * Loads a world template and adds maze walls to it. load_world_template_file checks that the bytes
 * are UTF-8, parses them and returns the <mymark> element. add_cell_walls and add_grid_walls
 * insert the three parts of each wall a grid entry marks in front of that element and record them
 * in a GeneratedSet, and append_grid_walls writes the same walls as text. Each cell gives its west
 * wall before its south wall, and cells go row by row.
 */
#include "world_document.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "common/utf8.h"
#include "text_file.h"
#include "wall_elements.h"

namespace maze {

namespace {

// Comments and whitespace-only text are kept as nodes rather than dropped.
constexpr unsigned kParseOptions =
    pugi::parse_default | pugi::parse_comments | pugi::parse_ws_pcdata;

std::size_t line_of(const std::string& text, std::ptrdiff_t offset) {
    std::size_t line = 1;
    const std::size_t end =
        std::min(text.size(), static_cast<std::size_t>(std::max<std::ptrdiff_t>(offset, 0)));
    for (std::size_t i = 0; i < end; ++i)
        if (text[i] == '\n') ++line;
    return line;
}

}  // namespace

pugi::xml_node first_element(const pugi::xml_node& root, const char* name) {
    // Searches root's descendants in document order and returns the first element with exactly
    // that name, or a null node.
    return root.find_node([name](pugi::xml_node n) {
        return n.type() == pugi::node_element && std::strcmp(n.name(), name) == 0;
    });
}

pugi::xml_node load_world_template(pugi::xml_document& doc, const std::string& text,
                                   const std::string& source) {
    const pugi::xml_parse_result result =
        doc.load_buffer(text.data(), text.size(), kParseOptions, pugi::encoding_utf8);
    if (!result)
        throw std::runtime_error(source + ", line " + std::to_string(line_of(text, result.offset)) +
                                 ": " + result.description() +
                                 " (a world template must be well-formed XML)");
    // The checks run in order: well-formed XML, then an <sdf> element, then a <mymark> element
    // anywhere in the document.
    if (!first_element(doc, "sdf"))
        throw std::runtime_error(source + " holds no <sdf> element (it is not a world template)");
    pugi::xml_node mark = first_element(doc, "mymark");
    if (!mark)
        throw std::runtime_error(source +
                                 " holds no <mymark> element, the place where the maze walls go");
    return mark;
}

pugi::xml_node load_world_template_file(pugi::xml_document& doc, const std::string& path) {
    const std::string bytes = read_file(path, "world template");
    std::size_t bad = 0;
    const std::string source = "world template \"" + path + "\"";
    // Checked before parsing so the error names the line of the bad bytes.
    if (!common::utf8::valid(bytes, &bad))
        throw std::runtime_error(source + ", line " +
                                 std::to_string(line_of(bytes, static_cast<std::ptrdiff_t>(bad))) +
                                 ": not valid UTF-8 text");
    return load_world_template(doc, bytes, source);
}

namespace {

// Flags of the walls that `wall` marks for grid cell (x, y): 1 the west wall, 0 the south
// wall, in that order; `count` of them.
struct CellWalls {
    int flags[2];
    int count = 0;
};

CellWalls cell_walls(int x, int y, const std::string& wall) {
    // Lenient decoding counts each invalid byte as one character, so a malformed entry still has a
    // length and the checks below still apply.
    const std::u32string code = common::utf8::decode_lenient(wall);
    if (code.size() < 4)
        throw std::out_of_range("maze cell row " + std::to_string(x) + ", column " +
                                std::to_string(y) + ": wall code \"" + wall +
                                "\" has fewer than four characters (check line " +
                                std::to_string(x + 1) + " of the maze file)");
    // Only the fourth and third characters from the end count: "1001" has west '1' and south '0',
    // which gives flags {0} and count 1.
    const char32_t west = code[code.size() - 4];
    const char32_t south = code[code.size() - 3];
    CellWalls walls;
    for (const int flag : {1, 0})
        if ((flag != 0 ? west : south) == U'0') walls.flags[walls.count++] = flag;
    return walls;
}

// Calls cell(x, y, code) for rows 0..15 and columns 0..15 of the grid.
template <typename Cell>
void for_each_cell(const MazeGrid& walls, Cell cell) {
    for (int i = 0; i < kMazeSize; ++i) {
        for (int j = 0; j < kMazeSize; ++j) {
            const auto r = static_cast<std::size_t>(i), c = static_cast<std::size_t>(j);
            // A missing row or entry throws before that cell is visited but after the earlier
            // cells were; rows and entries past kMazeSize are never read.
            if (r >= walls.size() || c >= walls[r].size())
                throw std::out_of_range("maze grid has no entry at row " + std::to_string(i) +
                                        ", column " + std::to_string(j) +
                                        " (a maze grid has 16 rows of 16 entries)");
            cell(i, j, walls[r][c]);
        }
    }
}

// Each part is inserted directly before the mark, so in the document they follow in this order,
// with the mark after them.
constexpr WallPart kWallParts[] = {WallPart::red_strip, WallPart::white_body, WallPart::collision};

}  // namespace

void add_cell_walls(pugi::xml_node mark, GeneratedSet& generated, int x, int y,
                    const std::string& wall) {
    const CellWalls walls = cell_walls(x, y, wall);
    for (int k = 0; k < walls.count; ++k) {
        const int flag = walls.flags[k];
        // All three parts or none: a failure takes out what was inserted of this wall.
        const std::string position = wall_position(x, y, flag);
        // These stay null until inserted; insert_wall_part already removes its own partial part,
        // so the catch removes only the complete parts before it. Walls finished earlier in this
        // call stay.
        pugi::xml_node parts[3];
        try {
            for (int p = 0; p < 3; ++p)
                parts[p] = insert_wall_part(mark, kWallParts[p], x, y, flag, position);
        } catch (...) {
            for (pugi::xml_node& n : parts)
                if (n) mark.parent().remove_child(n);
            throw;
        }
        // The nodes are recorded only once all three are in place.
        for (const pugi::xml_node& n : parts) generated.insert(n.internal_object());
    }
}

void add_grid_walls(pugi::xml_node mark, GeneratedSet& generated, const MazeGrid& walls) {
    // A throw leaves the cells before it both in the document and in generated.
    for_each_cell(walls, [&](int x, int y, const std::string& wall) {
        add_cell_walls(mark, generated, x, y, wall);
    });
}

void append_grid_walls(std::string& out, const MazeGrid& walls) {
    // Same cell order, flags and parts as add_grid_walls, written as text.
    for_each_cell(walls, [&](int x, int y, const std::string& wall) {
        const CellWalls cell = cell_walls(x, y, wall);
        for (int k = 0; k < cell.count; ++k) {
            const std::string position = wall_position(x, y, cell.flags[k]);
            for (const WallPart part : kWallParts)
                append_wall_part(out, part, x, y, cell.flags[k], position);
        }
    });
}

}  // namespace maze
