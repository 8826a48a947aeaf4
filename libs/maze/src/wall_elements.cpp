/*
 * Builds the three parts of a maze wall (red strip, white body, collision) from one description,
 * write_wall_part, which drives a PartSink. NodeSink inserts the parts as pugixml nodes in front
 * of a marker node, and TextSink appends the same elements as text. Wall positions come from the
 * maze geometry, rounded to two decimals and cached for the usual cells. detached builds a part in
 * a throwaway document and returns it as an Element.
 */
#include "wall_elements.h"

#include <charconv>
#include <new>
#include <stdexcept>
#include <vector>

#include "common/maze_geometry.h"
#include "common/number_text.h"

namespace maze {

namespace {

const char* const kMaterialUri = "file://media/materials/scripts/gazebo.material";

// pugixml reports a failed node creation with a null node; turning that into std::bad_alloc lets
// insert_wall_part and add_cell_walls undo the part.
pugi::xml_node checked(pugi::xml_node n) {
    if (!n) throw std::bad_alloc();
    return n;
}

// Where a wall part goes: elements opened and closed in document order, each with at most
// its attribute and then its text or children.
class PartSink {
public:
    virtual ~PartSink() = default;
    virtual void open(const char* name) = 0;
    virtual void attribute(const char* name, const char* value) = 0;
    virtual void text(const char* value) = 0;
    virtual void close() = 0;
};

// An element holding one text; an empty text makes an empty element.
void leaf(PartSink& out, const char* name, const char* text) {
    out.open(name);
    if (*text) out.text(text);
    out.close();
}

// "<prefix>_<x>_<y>_<W or S>"
void name_attribute(PartSink& out, const char* prefix, int x, int y, int flag) {
    std::string name = prefix;
    name += '_';
    name += std::to_string(x);
    name += '_';
    name += std::to_string(y);
    // x 2, y 3 and flag 1 with prefix "v" give "v_2_3_W".
    name += flag != 0 ? "_W" : "_S";
    out.attribute("name", name.c_str());
}

void pose(PartSink& out, const std::string& position, const char* z, int flag) {
    out.open("pose");
    out.attribute("frame", "");
    // Position "0.1 -0.2", z "0.05" and flag 1 give "0.1 -0.2 0.05 0 -0 1.5708"; the last number
    // is 1.5708 for a west wall and 0 for a south wall.
    const std::string text = position + " " + z + " 0 -0 " + (flag != 0 ? "1.5708" : "0");
    out.text(text.c_str());
    out.close();
}

// A wall's box: its length and thickness from the maze geometry, and `height`.
void box_geometry(PartSink& out, const char* height) {
    // Static, so the footprint text is built on the first call only; size then reads "<length>
    // <thickness> <height>".
    static const std::string footprint = common::shortest_text(maze_geometry::wall_length) + " " +
                                         common::shortest_text(maze_geometry::wall_thickness) + " ";
    out.open("geometry");
    out.open("box");
    leaf(out, "size", (footprint + height).c_str());
    out.close();
    out.close();
}

// The part's element, from its start tag to its end tag.
void write_wall_part(PartSink& out, WallPart part, int x, int y, int flag,
                     const std::string& position) {
    // Each case opens its top element and leaves it open; the close after the switch ends it, so
    // every open is matched.
    switch (part) {
        case WallPart::red_strip:
            out.open("visual");
            name_attribute(out, "paint_v", x, y, flag);
            pose(out, position, "0.05", flag);
            box_geometry(out, "0.01");
            out.open("material");
            out.open("script");
            leaf(out, "name", "Gazebo/Red");
            leaf(out, "uri", kMaterialUri);
            out.close();
            out.close();
            break;
        case WallPart::white_body:
            out.open("visual");
            name_attribute(out, "v", x, y, flag);
            pose(out, position, "0.025", flag);
            box_geometry(out, "0.04");
            break;
        case WallPart::collision:
            out.open("collision");
            name_attribute(out, "p", x, y, flag);
            pose(out, position, "0.03", flag);
            box_geometry(out, "0.05");
            leaf(out, "max_contacts", "10");
            out.open("surface");
            out.open("contact");
            leaf(out, "ode", "");
            out.close();
            leaf(out, "bounce", "");
            out.open("friction");
            out.open("torsional");
            leaf(out, "ode", "");
            out.close();
            leaf(out, "ode", "");
            out.close();
            out.close();
            break;
    }
    out.close();
}

// Builds the part as document nodes in front of `mark`.
class NodeSink : public PartSink {
public:
    explicit NodeSink(pugi::xml_node mark) : mark_(mark) {}
    void open(const char* name) override {
        // The first open starts the part as a sibling directly before mark_; each later open nests
        // inside the innermost element still open.
        const pugi::xml_node n = open_.empty() ? mark_.parent().insert_child_before(name, mark_)
                                               : open_.back().append_child(name);
        open_.push_back(checked(n));
        // part_ is the top element, the one insert_wall_part returns, or removes on failure.
        if (open_.size() == 1) part_ = n;
    }
    void attribute(const char* name, const char* value) override {
        if (!open_.back().append_attribute(name).set_value(value)) throw std::bad_alloc();
    }
    void text(const char* value) override {
        if (!checked(open_.back().append_child(pugi::node_pcdata)).set_value(value))
            throw std::bad_alloc();
    }
    void close() override { open_.pop_back(); }
    pugi::xml_node part() const { return part_; }

private:
    pugi::xml_node mark_;
    pugi::xml_node part_;
    std::vector<pugi::xml_node> open_;
};

// Writes the part in the world file form of generated elements (world_writer.h): start and
// end tags even when empty, text escaped.
class TextSink : public PartSink {
public:
    // out is held by reference and must outlive the sink; names_ keeps element names as pointers,
    // and write_wall_part passes them as string literals.
    explicit TextSink(std::string& out) : out_(out) {}
    void open(const char* name) override {
        end_start_tag();
        out_ += '<';
        out_ += name;
        names_.push_back(name);
        // The start tag is left without its '>' so that attributes can still be added; the next
        // text, child or close ends it.
        start_tag_open_ = true;
    }
    void attribute(const char* name, const char* value) override {
        out_ += ' ';
        out_ += name;
        out_ += "=\"";
        append_escaped(out_, value, true);
        out_ += '"';
    }
    void text(const char* value) override {
        end_start_tag();
        append_escaped(out_, value, false);
    }
    // close always ends the start tag first, so an empty element comes out as <x></x>, never as
    // <x/>.
    void close() override {
        end_start_tag();
        out_ += "</";
        out_ += names_.back();
        out_ += '>';
        names_.pop_back();
    }

private:
    void end_start_tag() {
        if (start_tag_open_) out_ += '>';
        start_tag_open_ = false;
    }
    std::string& out_;
    std::vector<const char*> names_;
    bool start_tag_open_ = false;
};

// Copies the node's name and attributes, joins its text children into text and converts element
// children recursively; other node kinds, such as comments, are dropped.
Element to_element(const pugi::xml_node& n) {
    Element e{n.name(), {}, {}, {}};
    for (const pugi::xml_attribute& a : n.attributes())
        e.attributes.emplace_back(a.name(), a.value());
    for (const pugi::xml_node& c : n.children()) {
        if (c.type() == pugi::node_pcdata)
            e.text += c.value();
        else if (c.type() == pugi::node_element)
            e.children.push_back(to_element(c));
    }
    return e;
}

Element detached(WallPart part, int x, int y, int flag) {
    pugi::xml_document doc;
    // The mark gives insert_wall_part a parent to insert into; the Element is built before doc
    // goes out of scope.
    pugi::xml_node mark = doc.append_child("mymark");
    return to_element(insert_wall_part(mark, part, x, y, flag, wall_position(x, y, flag)));
}

}  // namespace

std::string pose_coordinate(double value) {
    // Round to the nearest multiple of 0.01 (ties to even on the exact binary value), then
    // take the nearest double; std::to_chars/from_chars keep this independent of the locale.
    char buf[64];
    // 1.2345 prints as "1.23", reads back as the double nearest 1.23, and comes out as "1.23".
    const auto printed = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, 2);
    if (printed.ec != std::errc()) throw std::runtime_error("cannot print a wall coordinate");
    double rounded = 0;
    const auto read = std::from_chars(buf, printed.ptr, rounded);
    if (read.ec != std::errc()) throw std::runtime_error("cannot read a wall coordinate");
    return common::shortest_text(rounded);
}

namespace {

std::string computed_wall_position(int x, int y, int flag) {
    using namespace maze_geometry;
    // x is the grid row from the north edge, y the column from the west edge.
    double px = start_centre + cell_size * y;
    // The west wall sits half a cell west of the cell centre.
    if (flag != 0) px -= half_cell;
    double py = -start_centre - cell_size * x;
    // Rows run southward as py falls, and the south wall sits half a cell south of the centre: x
    // 0, y 0, flag 0 give (start_centre, -start_centre - half_cell).
    if (flag == 0) py -= half_cell;
    return pose_coordinate(px) + " " + pose_coordinate(py);
}

}  // namespace

std::string wall_position(int x, int y, int flag) {
    constexpr int kSide = maze_geometry::cells_per_side + 1;  // a maze and one beyond, once
    // Built once on first use. Entry i holds row i / (2 kSide), column i / 2 % kSide and flag i %
    // 2, the inverse of the index below: with kSide above 2, i = 5 is row 0, column 2, west wall,
    // and (0 * kSide + 2) * 2 + 1 = 5.
    static const std::vector<std::string> table = [] {
        std::vector<std::string> t;
        for (int i = 0; i < kSide * kSide * 2; ++i)
            t.push_back(computed_wall_position(i / (kSide * 2), i / 2 % kSide, i % 2));
        return t;
    }();
    // Cells outside the table are computed on each call with the same formula, so the cache does
    // not change results.
    if (x < 0 || y < 0 || x >= kSide || y >= kSide) return computed_wall_position(x, y, flag);
    // flag != 0 makes any non-zero flag pick the west entry, as computed_wall_position does.
    return table[std::size_t((x * kSide + y) * 2 + (flag != 0))];
}

pugi::xml_node insert_wall_part(pugi::xml_node mark, WallPart part, int x, int y, int flag,
                                const std::string& position) {
    NodeSink sink(mark);
    try {
        write_wall_part(sink, part, x, y, flag, position);
    } catch (...) {
        // Removing the top element takes its children with it; if the first open failed, part() is
        // null and nothing was inserted.
        if (sink.part()) mark.parent().remove_child(sink.part());
        throw;
    }
    return sink.part();
}

void append_wall_part(std::string& out, WallPart part, int x, int y, int flag,
                      const std::string& position) {
    TextSink sink(out);
    write_wall_part(sink, part, x, y, flag, position);
}

// Each builds its part at wall_position(x, y, flag) in a throwaway document and returns it as an
// Element that belongs to no world.
Element wall_red_strip(int x, int y, int flag) { return detached(WallPart::red_strip, x, y, flag); }

Element wall_white_body(int x, int y, int flag) {
    return detached(WallPart::white_body, x, y, flag);
}

Element wall_collision(int x, int y, int flag) { return detached(WallPart::collision, x, y, flag); }

}  // namespace maze
