#include "wall_elements.h"

#include <charconv>
#include <stdexcept>

#include "common/number_text.h"

namespace maze {

namespace {

const char* const kMaterialUri = "file://media/materials/scripts/gazebo.material";

Element leaf(const char* name, std::string text) { return Element{name, {}, std::move(text), {}}; }

Element node(const char* name, std::vector<Element> children) {
    return Element{name, {}, {}, std::move(children)};
}

std::string element_name(const char* prefix, int x, int y, int flag) {
    return std::string(prefix) + "_" + std::to_string(x) + "_" + std::to_string(y) + "_" +
           (flag != 0 ? "W" : "S");
}

Element pose(const char* z, int x, int y, int flag) {
    Element e =
        leaf("pose", wall_position(x, y, flag) + " " + z + " 0 -0 " + (flag != 0 ? "1.5708" : "0"));
    e.attributes = {{"frame", ""}};
    return e;
}

Element box_geometry(const char* size) {
    return node("geometry", {node("box", {leaf("size", size)})});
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

Element wall_red_strip(int x, int y, int flag) {
    Element e = node("visual", {pose("0.05", x, y, flag), box_geometry("0.192 0.012 0.01"),
                                node("material", {node("script", {leaf("name", "Gazebo/Red"),
                                                                  leaf("uri", kMaterialUri)})})});
    e.attributes = {{"name", element_name("paint_v", x, y, flag)}};
    return e;
}

Element wall_white_body(int x, int y, int flag) {
    Element e = node("visual", {pose("0.025", x, y, flag), box_geometry("0.192 0.012 0.04")});
    e.attributes = {{"name", element_name("v", x, y, flag)}};
    return e;
}

Element wall_collision(int x, int y, int flag) {
    Element e = node(
        "collision",
        {pose("0.03", x, y, flag), box_geometry("0.192 0.012 0.05"), leaf("max_contacts", "10"),
         node("surface",
              {node("contact", {leaf("ode", "")}), leaf("bounce", ""),
               node("friction", {node("torsional", {leaf("ode", "")}), leaf("ode", "")})})});
    e.attributes = {{"name", element_name("p", x, y, flag)}};
    return e;
}

}  // namespace maze
