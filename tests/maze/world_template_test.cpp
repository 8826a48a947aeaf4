// The built-in world template: its tree, its outer walls and its written form.

#include <gtest/gtest.h>

#include <pugixml.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "common/maze_geometry.h"
#include "maze/generate.h"
#include "maze/worldbuild.h"
#include "test_files.h"
#include "wall_elements.h"
#include "world_template.h"

namespace {

const std::string& text() { return maze::builtin_world_template(); }

pugi::xml_node world_of(const pugi::xml_document& doc) { return doc.child("sdf").child("world"); }

// Only element nodes: comments and text between the elements are skipped.
std::vector<pugi::xml_node> element_children(pugi::xml_node n) {
    std::vector<pugi::xml_node> out;
    for (pugi::xml_node c : n.children())
        if (c.type() == pugi::node_element) out.push_back(c);
    return out;
}

// Compact text of a node with empty elements as start and end tag (the generated form).
std::string compact(pugi::xml_node n) {
    std::ostringstream out;
    // format_raw writes no indentation or line breaks, and format_no_empty_element_tags writes an
    // empty element as a start tag and an end tag.
    n.print(out, "", pugi::format_raw | pugi::format_no_empty_element_tags);
    return out.str();
}

// The pose text of a wall's place, by the maze geometry: the centre of column `column` and
// the north edge, or the east edge and the centre of grid row `row` (counted from the north).
std::string north_wall_at(int column) {
    // The pose is "x y" from the maze geometry: column 7 gives "-0.09 1.44". Rows count from the
    // north, so east_wall_at(15) uses centre(16 - 1 - 15) = centre(0) and gives "1.44 -1.35".
    return maze::pose_coordinate(maze_geometry::centre(column)) + " " +
           maze::pose_coordinate(maze_geometry::maze_half);
}
std::string east_wall_at(int row) {
    return maze::pose_coordinate(maze_geometry::maze_half) + " " +
           maze::pose_coordinate(maze_geometry::centre(maze_geometry::cells_per_side - 1 - row));
}

class WorldTemplate : public ::testing::Test {
protected:
    // Comments are kept so the world's comment can be checked, and whitespace-only text is kept
    // when it is an element's only child, so mymark's single space survives. A failed ASSERT here
    // stops the test before the body runs.
    void SetUp() override {
        const pugi::xml_parse_result r =
            doc.load_string(text().c_str(), pugi::parse_default | pugi::parse_comments |
                                                pugi::parse_ws_pcdata_single);
        ASSERT_TRUE(r) << r.description() << " at " << r.offset;
        base = world_of(doc)
                   .find_child_by_attribute("model", "name", "my_maze")
                   .find_child_by_attribute("link", "name", "base");
        ASSERT_TRUE(base);
    }
    pugi::xml_document doc;
    pugi::xml_node base;
};

TEST_F(WorldTemplate, IsPlainAsciiOfTheFixedLength) {
    // The template must have exactly this length and hold only ASCII bytes, and the worldbuild
    // copy must be identical.
    EXPECT_EQ(text().size(), 68023u);
    for (char ch : text()) ASSERT_TRUE(static_cast<unsigned char>(ch) < 0x80);
    EXPECT_EQ(worldbuild::template_text, text());
}

TEST_F(WorldTemplate, WorldHoldsItsBlocksInOrder) {
    EXPECT_STREQ(doc.child("sdf").attribute("version").value(), "1.6");
    EXPECT_EQ(element_children(doc.child("sdf")).size(), 1u);
    EXPECT_STREQ(world_of(doc).attribute("name").value(), "default");
    std::vector<std::string> names;
    // Each child of world is listed by its name, plus ":name" when it has a name attribute; a
    // comment is listed as "<comment>".
    for (pugi::xml_node c : world_of(doc).children())
        names.push_back(c.type() == pugi::node_comment
                            ? "<comment>"
                            : c.name() +
                                  std::string(c.attribute("name")
                                                  ? ":" + std::string(c.attribute("name").value())
                                                  : ""));
    const std::vector<std::string> expected = {"model:ground_plane",
                                               "light:sun",
                                               "<comment>",
                                               "physics:default_physics",
                                               "gravity",
                                               "magnetic_field",
                                               "atmosphere",
                                               "scene",
                                               "wind",
                                               "spherical_coordinates",
                                               "model:my_maze",
                                               "state"};
    EXPECT_EQ(names, expected);
    // The first element named sensor anywhere in the document.
    const pugi::xml_node sensor =
        doc.find_node([](pugi::xml_node n) { return std::string(n.name()) == "sensor"; });
    EXPECT_STREQ(sensor.attribute("name").value(), "camera_world");
    EXPECT_STREQ(sensor.child("camera").child("image").child_value("width"), "1000");
    EXPECT_STREQ(sensor.child("plugin").attribute("filename").value(), "libgazebo_ros_camera.so");
}

TEST_F(WorldTemplate, BaseLinkHoldsFloorOuterWallsAndTheMark) {
    const std::vector<pugi::xml_node> kids = element_children(base);
    // 104 children: 6 fixed elements, 32 outer walls of three elements each (96), then mymark and
    // enable_wind. So mymark is at 6 + 96 = 102 and the last outer element at 101.
    ASSERT_EQ(kids.size(), 104u);
    const char* const first[] = {"pose",      "inertial", "self_collide",
                                 "kinematic", "visual",   "collision"};
    for (int i = 0; i < 6; ++i) EXPECT_STREQ(kids[i].name(), first[i]);
    EXPECT_STREQ(kids[102].name(), "mymark");
    EXPECT_STREQ(kids[102].child_value(), " ");
    EXPECT_STREQ(kids[103].name(), "enable_wind");
    EXPECT_STREQ(kids[6].attribute("name").value(), "paint_v_0_0_N");
    EXPECT_STREQ(kids[101].attribute("name").value(), "p_15_15_E");

    // Over every element of the document: exactly one mymark, and no name ending in _W or _S, the
    // endings of generated walls.
    int marks = 0, generated_names = 0;
    for (pugi::xpath_node x : doc.select_nodes("//*")) {
        const pugi::xml_node n = x.node();
        marks += std::string(n.name()) == "mymark";
        const std::string name = n.attribute("name").value();
        generated_names += name.size() > 2 && (name.substr(name.size() - 2) == "_W" ||
                                               name.substr(name.size() - 2) == "_S");
    }
    EXPECT_EQ(marks, 1);
    EXPECT_EQ(generated_names, 0);
}

// The outer walls are written by hand in the template: they stand where the maze geometry
// puts the north edge of row 0 and the east edge of column 15 ("-0.09 1.44", "1.44 -1.35").
TEST_F(WorldTemplate, OuterWallsAreWallElementsOnTheNorthAndEastEdges) {
    EXPECT_EQ(north_wall_at(7), "-0.09 1.44");
    EXPECT_EQ(east_wall_at(15), "1.44 -1.35");
    const std::vector<pugi::xml_node> kids = element_children(base);
    // k 0 to 15 are the north walls of row 0, columns 0 to 15; k 16 to 31 are the east walls of
    // column 15, rows 0 to 15. Wall k's elements start at child 6 + 3k: k = 20 is row 4, column 15
    // east, at children 66 to 68.
    for (int k = 0; k < 32; ++k) {
        const bool north = k < 16;
        const int row = north ? 0 : k - 16, column = north ? k : 15;
        const std::string letter = north ? "N" : "E";
        const std::string at = north ? north_wall_at(column) : east_wall_at(row);
        const std::string yaw = north ? "0" : "1.5708";
        SCOPED_TRACE(letter + std::to_string(row) + "," + std::to_string(column));
        const maze::Element built[] = {generate::Generate::visual_red(row, column, 1),
                                       generate::Generate::visual_white(row, column, 1),
                                       generate::Generate::collision_all(row, column, 1)};
        // Heights in the order red visual, white visual, collision.
        const char* const z[] = {"0.05", "0.025", "0.03"};
        for (int e = 0; e < 3; ++e) {
            // Each expected element is the generator's element with the last letter of its name
            // replaced by N or E and its pose replaced by the edge position, the element's height
            // and the yaw.
            maze::Element expected = built[e];
            std::string& name = expected.attributes[0].second;
            name.back() = letter[0];
            expected.children[0].text = at + " " + z[e] + " 0 -0 " + yaw;
            EXPECT_EQ(compact(kids[6 + 3 * k + e]), maze::element_text(expected));
        }
    }
}

TEST(WorldTemplateWritten, BareTemplateIsTheWorldFileForm) {
    const generate::Generate g;
    const std::string written = g.text();
    // The bare world file has a fixed length and line count, starts without an XML declaration and
    // ends with </sdf> and no line break.
    EXPECT_EQ(written.size(), 30309u);
    EXPECT_EQ(std::count(written.begin(), written.end(), '\n'), 1697);
    EXPECT_EQ(written.rfind("<sdf version=\"1.6\">\n<world name=\"default\">", 0), 0u);
    EXPECT_EQ(written.substr(written.size() - 6), "</sdf>");
    EXPECT_EQ(written,
              maze_test::read_bytes(maze_test::source_path("tests/maze/data/bare_template.world")));

    // The comment's text comes through unchanged, between the sun and the physics block.
    const std::size_t open = text().find("<!--"), close = text().find("-->");
    const std::string comment = text().substr(open, close + 3 - open);
    EXPECT_NE(written.find("</light>\n" + comment +
                           "\n<physics default=\"0\" name=\"default_physics\" type=\"ode\">"),
              std::string::npos);
    pugi::xml_document disabled;
    ASSERT_TRUE(
        disabled.load_string(("<c>" + comment.substr(4, comment.size() - 7) + "</c>").c_str()));
    const pugi::xml_node gui = disabled.child("c").child("gui");
    EXPECT_STREQ(gui.attribute("fullscreen").value(), "0");
    EXPECT_STREQ(gui.child("plugin").attribute("filename").value(), "libregenerate_widget.so");
    EXPECT_STREQ(gui.child("camera").child_value("pose"), "5 -5 2 0 0.275643 2.35619");
    EXPECT_STREQ(gui.child("camera").child_value("view_controller"), "orbit");
    EXPECT_STREQ(disabled.child("c").child("plugin").attribute("filename").value(),
                 "libmaze_plugin.so");
    EXPECT_EQ(comment.find('"'), std::string::npos) << "single quotes only";

    // Empty elements of the template stay self-closing in the world text, attributes are written
    // in double quotes, and mymark keeps its space and line break.
    for (const char* form :
         {"<ode/>", "<bounce/>", "<wind/>", "<atmosphere type=\"adiabatic\"/>",
          "<plugin filename=\"libgazebo_ros_camera.so\" name=\"camera_controller_world\"/>",
          "<sensor name=\"camera_world\" type=\"camera\">",
          "<mymark> </mymark>\n<enable_wind>0</enable_wind>"})
        EXPECT_NE(written.find(form), std::string::npos) << form;
}

}  // namespace
