// Wall elements: byte-exact trees and the pose coordinates of every index.

#include <gtest/gtest.h>

#include <string>

#include "maze/generate.h"
#include "maze/worldbuild.h"

namespace {

using generate::Generate;

// Shared tail fragments of the expected red visuals and of every collision element.
const std::string kMaterial =
    "<material><script><name>Gazebo/Red</name><uri>file://media/materials/scripts/gazebo.material</"
    "uri></script></material>";
const std::string kSurface =
    "<max_contacts>10</max_contacts><surface><contact><ode></ode></contact><bounce></"
    "bounce><friction><torsional><ode></ode></torsional><ode></ode></friction></surface>";

// Relies on the pose being the element's first child.
std::string pose_of(const maze::Element& e) { return e.children.at(0).text; }

// The third argument picks the side: 1 gives the _W element and 0 the _S one. In both, the first
// index sets the Y coordinate and the second the X coordinate, as in the table of the next test.
// Apart from the name suffix, the west and south strings differ only in the pose's X, Y and last
// value.
TEST(WallElements, GoalCellWallsAreWrittenExactly) {
    const std::string red_w =
        "<visual name=\"paint_v_7_8_W\"><pose frame=\"\">-0.0 0.09 0.05 0 -0 "
        "1.5708</pose><geometry><box><size>0.192 0.012 0.01</size></box></geometry>" +
        kMaterial + "</visual>";
    const std::string white_w =
        "<visual name=\"v_7_8_W\"><pose frame=\"\">-0.0 0.09 0.025 0 -0 "
        "1.5708</pose><geometry><box><size>0.192 0.012 0.04</size></box></geometry></visual>";
    const std::string collision_w =
        "<collision name=\"p_7_8_W\"><pose frame=\"\">-0.0 0.09 0.03 0 -0 "
        "1.5708</pose><geometry><box><size>0.192 0.012 0.05</size></box></geometry>" +
        kSurface + "</collision>";
    const std::string red_s =
        "<visual name=\"paint_v_7_8_S\"><pose frame=\"\">0.09 0.0 0.05 0 -0 "
        "0</pose><geometry><box><size>0.192 0.012 0.01</size></box></geometry>" +
        kMaterial + "</visual>";
    const std::string white_s =
        "<visual name=\"v_7_8_S\"><pose frame=\"\">0.09 0.0 0.025 0 -0 "
        "0</pose><geometry><box><size>0.192 0.012 0.04</size></box></geometry></visual>";
    const std::string collision_s =
        "<collision name=\"p_7_8_S\"><pose frame=\"\">0.09 0.0 0.03 0 -0 "
        "0</pose><geometry><box><size>0.192 0.012 0.05</size></box></geometry>" +
        kSurface + "</collision>";
    EXPECT_EQ(maze::element_text(Generate::visual_red(7, 8, 1)), red_w);
    EXPECT_EQ(maze::element_text(Generate::visual_white(7, 8, 1)), white_w);
    EXPECT_EQ(maze::element_text(Generate::collision_all(7, 8, 1)), collision_w);
    EXPECT_EQ(maze::element_text(Generate::visual_red(7, 8, 0)), red_s);
    EXPECT_EQ(maze::element_text(Generate::visual_white(7, 8, 0)), white_s);
    EXPECT_EQ(maze::element_text(Generate::collision_all(7, 8, 0)), collision_s);
    // The stand-alone module builds the same trees.
    EXPECT_EQ(maze::element_text(worldbuild::Generate::collision_all(7, 8, 0)), collision_s);
}

// Each value follows from the index: X of a west wall is -1.44 + 0.18 * index, and X of a south
// wall adds 0.09. Y of a west wall is 1.35 - 0.18 * index, and Y of a south wall subtracts 0.09.
// For index 3: -1.44 + 0.54 = -0.9.
TEST(WallElements, CoordinatesOfEveryIndex) {
    // index, X of a west wall, X of a south wall, Y of a west wall, Y of a south wall
    struct Row {
        int index;
        const char *x_west, *x_south, *y_west, *y_south;
    };
    // The expected text keeps "-0.0" at index 8 and "0.0" at index 7, so comparisons are
    // byte-exact down to the sign of zero.
    const Row table[] = {
        {0, "-1.44", "-1.35", "1.35", "1.26"},  {1, "-1.26", "-1.17", "1.17", "1.08"},
        {2, "-1.08", "-0.99", "0.99", "0.9"},   {3, "-0.9", "-0.81", "0.81", "0.72"},
        {4, "-0.72", "-0.63", "0.63", "0.54"},  {5, "-0.54", "-0.45", "0.45", "0.36"},
        {6, "-0.36", "-0.27", "0.27", "0.18"},  {7, "-0.18", "-0.09", "0.09", "0.0"},
        {8, "-0.0", "0.09", "-0.09", "-0.18"},  {9, "0.18", "0.27", "-0.27", "-0.36"},
        {10, "0.36", "0.45", "-0.45", "-0.54"}, {11, "0.54", "0.63", "-0.63", "-0.72"},
        {12, "0.72", "0.81", "-0.81", "-0.9"},  {13, "0.9", "0.99", "-0.99", "-1.08"},
        {14, "1.08", "1.17", "-1.17", "-1.26"}, {15, "1.26", "1.35", "-1.35", "-1.44"},
    };
    for (const Row& r : table) {
        SCOPED_TRACE(r.index);
        // Column index r.index in row 0 gives X; row index r.index in column 0 gives Y.
        EXPECT_EQ(pose_of(Generate::visual_red(0, r.index, 1)),
                  std::string(r.x_west) + " 1.35 0.05 0 -0 1.5708");
        EXPECT_EQ(pose_of(Generate::visual_white(0, r.index, 0)),
                  std::string(r.x_south) + " 1.26 0.025 0 -0 0");
        EXPECT_EQ(pose_of(Generate::collision_all(r.index, 0, 1)),
                  std::string("-1.44 ") + r.y_west + " 0.03 0 -0 1.5708");
        EXPECT_EQ(pose_of(Generate::visual_red(r.index, 0, 0)),
                  std::string("-1.35 ") + r.y_south + " 0.05 0 -0 0");
    }
}

TEST(WallElements, FlagSelectsTheSideAndIndicesNameTheElements) {
    // Flags 2 and -1 produce the same tree as 1, the west wall.
    EXPECT_EQ(maze::element_text(Generate::collision_all(3, 12, 2)),
              maze::element_text(Generate::collision_all(3, 12, 1)));
    EXPECT_EQ(maze::element_text(Generate::visual_red(3, 12, -1)),
              maze::element_text(Generate::visual_red(3, 12, 1)));
    // The first attribute is the name: a paint_v_, v_ or p_ prefix, then row, column and side
    // letter.
    EXPECT_EQ(Generate::visual_red(3, 12, 1).attributes.at(0).second, "paint_v_3_12_W");
    EXPECT_EQ(Generate::visual_white(3, 12, 1).attributes.at(0).second, "v_3_12_W");
    EXPECT_EQ(Generate::collision_all(3, 12, 0).attributes.at(0).second, "p_3_12_S");
    // Index 15 gives X 1.26 and Y -1.35 for a west wall, and 1.35 and -1.44 for a south wall,
    // matching the table's last row.
    EXPECT_EQ(pose_of(Generate::visual_red(15, 15, 1)), "1.26 -1.35 0.05 0 -0 1.5708");
    EXPECT_EQ(pose_of(Generate::visual_red(15, 15, 0)), "1.35 -1.44 0.05 0 -0 0");
}

}  // namespace
