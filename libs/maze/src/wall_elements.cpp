#include "wall_elements.h"

#include <charconv>
#include <cstdio>
#include <new>
#include <stdexcept>

#include "common/number_text.h"

namespace maze {

namespace {

const char* const kMaterialUri = "file://media/materials/scripts/gazebo.material";

pugi::xml_node checked(pugi::xml_node n) {
    if (!n) throw std::bad_alloc();
    return n;
}

pugi::xml_node child(pugi::xml_node parent, const char* name) {
    return checked(parent.append_child(name));
}

// An element holding one text; an empty text makes an empty element.
void leaf(pugi::xml_node parent, const char* name, const char* text) {
    pugi::xml_node n = child(parent, name);
    if (*text && !checked(n.append_child(pugi::node_pcdata)).set_value(text))
        throw std::bad_alloc();
}

void name_attribute(pugi::xml_node n, const char* prefix, int x, int y, int flag) {
    char name[64];
    std::snprintf(name, sizeof name, "%s_%d_%d_%c", prefix, x, y, flag != 0 ? 'W' : 'S');
    if (!n.append_attribute("name").set_value(name)) throw std::bad_alloc();
}

void pose(pugi::xml_node parent, const std::string& position, const char* z, int flag) {
    pugi::xml_node n = child(parent, "pose");
    if (!n.append_attribute("frame").set_value("")) throw std::bad_alloc();
    const std::string text = position + " " + z + " 0 -0 " + (flag != 0 ? "1.5708" : "0");
    if (!checked(n.append_child(pugi::node_pcdata)).set_value(text.c_str())) throw std::bad_alloc();
}

void box_geometry(pugi::xml_node parent, const char* size) {
    leaf(child(child(parent, "geometry"), "box"), "size", size);
}

void fill_wall_part(pugi::xml_node e, WallPart part, int x, int y, int flag,
                    const std::string& position) {
    switch (part) {
        case WallPart::red_strip: {
            name_attribute(e, "paint_v", x, y, flag);
            pose(e, position, "0.05", flag);
            box_geometry(e, "0.192 0.012 0.01");
            pugi::xml_node script = child(child(e, "material"), "script");
            leaf(script, "name", "Gazebo/Red");
            leaf(script, "uri", kMaterialUri);
            break;
        }
        case WallPart::white_body:
            name_attribute(e, "v", x, y, flag);
            pose(e, position, "0.025", flag);
            box_geometry(e, "0.192 0.012 0.04");
            break;
        case WallPart::collision: {
            name_attribute(e, "p", x, y, flag);
            pose(e, position, "0.03", flag);
            box_geometry(e, "0.192 0.012 0.05");
            leaf(e, "max_contacts", "10");
            pugi::xml_node surface = child(e, "surface");
            leaf(child(surface, "contact"), "ode", "");
            leaf(surface, "bounce", "");
            pugi::xml_node friction = child(surface, "friction");
            leaf(child(friction, "torsional"), "ode", "");
            leaf(friction, "ode", "");
            break;
        }
    }
}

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
    pugi::xml_node mark = doc.append_child("mymark");
    return to_element(insert_wall_part(mark, part, x, y, flag, wall_position(x, y, flag)));
}

}  // namespace

std::string pose_coordinate(double value) {
    // Round to the nearest multiple of 0.01 (ties to even on the exact binary value), then
    // take the nearest double; std::to_chars/from_chars keep this independent of the locale.
    char buf[64];
    const auto printed = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, 2);
    if (printed.ec != std::errc()) throw std::runtime_error("cannot print a wall coordinate");
    double rounded = 0;
    const auto read = std::from_chars(buf, printed.ptr, rounded);
    if (read.ec != std::errc()) throw std::runtime_error("cannot read a wall coordinate");
    return common::shortest_text(rounded);
}

std::string wall_position(int x, int y, int flag) {
    double px = -1.35 + 0.18 * y;
    if (flag != 0) px -= 0.09;
    double py = 1.35 - 0.18 * x;
    if (flag == 0) py -= 0.09;
    return pose_coordinate(px) + " " + pose_coordinate(py);
}

pugi::xml_node insert_wall_part(pugi::xml_node mark, WallPart part, int x, int y, int flag,
                                const std::string& position) {
    const bool collision = part == WallPart::collision;
    pugi::xml_node e =
        checked(mark.parent().insert_child_before(collision ? "collision" : "visual", mark));
    try {
        fill_wall_part(e, part, x, y, flag, position);
    } catch (...) {
        mark.parent().remove_child(e);
        throw;
    }
    return e;
}

Element wall_red_strip(int x, int y, int flag) { return detached(WallPart::red_strip, x, y, flag); }

Element wall_white_body(int x, int y, int flag) {
    return detached(WallPart::white_body, x, y, flag);
}

Element wall_collision(int x, int y, int flag) { return detached(WallPart::collision, x, y, flag); }

}  // namespace maze
