// World generator: whole files byte for byte, wall triples per wall, failures, saving.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <pugixml.hpp>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "maze/display.h"
#include "maze/generate.h"
#include "maze/worldbuild.h"
#include "test_files.h"
#include "world_document.h"
#include "world_template.h"
#include "world_writer.h"

namespace {

using generate::Generate;
using maze::MazeGrid;
using maze_test::TempDir;

// A full 16 by 16 grid whose every cell has the same wall code.
MazeGrid filled(const std::string& entry) {
    return MazeGrid(16, std::vector<std::string>(16, entry));
}

// The grid of data/small_grid.world.
MazeGrid small_grid() {
    // In a four-character code the first character is the west wall and the second the south wall,
    // and '0' means the wall is there; the last two characters are not read for generated walls.
    MazeGrid g = filled("1111");
    g[0][0] = "0000";    // west and south
    g[2][2] = "1100";    // east and north only: nothing
    g[3][12] = "0110";   // west
    g[7][8] = "0011";    // west and south
    g[15][15] = "1010";  // south
    return g;
}

// Reads an expected world file from tests/maze/data in the source tree.
std::string golden(const std::string& name) {
    return maze_test::read_bytes(maze_test::source_path("tests/maze/data/" + name));
}

// Names of the elements of link "base" from the first one after the outer walls to mymark.
std::vector<std::string> generated_names(const std::string& world) {
    // Walks sdf, world, the model named my_maze and its first link, then collects the names of the
    // children after the one named p_15_15_E and before mymark. The flag is set after the push, so
    // p_15_15_E itself is not collected; without it the result is empty.
    pugi::xml_document doc;
    const pugi::xml_parse_result r = doc.load_string(world.c_str());
    if (!r) throw std::runtime_error(std::string("world file is not XML: ") + r.description());
    const pugi::xml_node base = doc.child("sdf")
                                    .child("world")
                                    .find_child_by_attribute("model", "name", "my_maze")
                                    .child("link");
    std::vector<std::string> names;
    bool after_outer = false;
    for (pugi::xml_node n : base.children()) {
        if (std::string(n.name()) == "mymark") break;
        if (after_outer) names.push_back(n.attribute("name").value());
        if (std::string(n.attribute("name").value()) == "p_15_15_E") after_outer = true;
    }
    return names;
}

// Builds the names the generator should add: cells in row-major order, west before south within a
// cell, and three names per wall. For example, cell 7,8 with "0011" gives paint_v_7_8_W, v_7_8_W,
// p_7_8_W, then the same three ending in _S.
std::vector<std::string> expected_names(const MazeGrid& g) {
    std::vector<std::string> names;
    for (int r = 0; r < 16; ++r)
        for (int c = 0; c < 16; ++c)
            for (const char* side : {"W", "S"}) {
                const std::string& e = g[r][c];
                // Counting from the end lets longer codes work: for "x0111" (size 5) west is index
                // 1 ('0') and south index 2 ('1'). Any character but '0' counts as no wall.
                if (e[e.size() - (side[0] == 'W' ? 4 : 3)] != '0') continue;
                const std::string cell = std::to_string(r) + "_" + std::to_string(c) + "_" + side;
                names.insert(names.end(), {"paint_v_" + cell, "v_" + cell, "p_" + cell});
            }
    return names;
}

// Sorted file names of a folder, so the tests can compare them with a fixed list.
std::vector<std::string> files_in(const std::filesystem::path& folder) {
    std::vector<std::string> out;
    for (const auto& e : std::filesystem::directory_iterator(folder))
        out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
}

// Both the text in memory and the saved file must match the golden bytes, so saving adds and drops
// nothing.
TEST(WorldGenerator, SmallGridGivesTheExactWorldFile) {
    Generate g;
    g.generate_all(small_grid());
    EXPECT_EQ(g.text(), golden("small_grid.world"));
    TempDir dir;
    g.save(dir.file("small.world"));
    EXPECT_EQ(maze_test::read_bytes(dir.file("small.world")), golden("small_grid.world"));
}

// No cell of "1100" has a west or south wall, so nothing is inserted and the text equals the bare
// template.
TEST(WorldGenerator, GridWithoutWestOrSouthWallsGivesTheBareTemplate) {
    Generate g;
    g.generate_all(filled("1100"));
    EXPECT_EQ(g.text(), golden("bare_template.world"));
}

// Checks the names of maze 88 wall by wall and where the generated block sits in the text.
TEST(WorldGenerator, EveryWallOfAContestMazeIsOneTriple) {
    const MazeGrid grid = display::Display(maze_test::source_path("mazes/88.ZLN")).wallinfo();
    Generate g;
    g.generate_all(grid);
    const std::string world = g.text();
    const std::vector<std::string> names = generated_names(world);
    EXPECT_EQ(names, expected_names(grid));
    // The 16 west walls of column 0 and the 16 south walls of row 15 give 32 walls of three
    // elements each: 96.
    EXPECT_GE(names.size(), 96u);  // at least the west and south edges
    const std::size_t mark = world.find("<mymark> </mymark>\n<enable_wind>0</enable_wind>");
    ASSERT_NE(mark, std::string::npos);
    // The 12 characters right before <mymark> are the end tag of the last generated element, with
    // no line break between them.
    EXPECT_EQ(world.substr(mark - 12, 12), "</collision>");
    EXPECT_NE(world.find("</collision>\n<visual name=\"paint_v_0_0_W\">"), std::string::npos)
        << "the first generated element follows the line break after the last outer wall";
}

// Walls follow the order of the calls; cell 5,1 adds nothing and cell 5,2 reads only the last four
// characters of "x0111", so it adds its west wall only.
TEST(WorldGenerator, CellsAddTheirWestThenSouthWall) {
    Generate g;
    g.generate_single(4, 9, "0000");
    g.generate_single(5, 1, "1100");
    g.generate_single(5, 2,
                      "x"
                      "0111");  // longer codes are read from the end
    const std::vector<std::string> names = generated_names(g.text());
    const std::vector<std::string> expected = {"paint_v_4_9_W", "v_4_9_W", "p_4_9_W",
                                               "paint_v_4_9_S", "v_4_9_S", "p_4_9_S",
                                               "paint_v_5_2_W", "v_5_2_W", "p_5_2_W"};
    EXPECT_EQ(names, expected);
}

// generate_all does not clear earlier walls: the second call appends the same sequence again after
// the first.
TEST(WorldGenerator, GeneratingTwiceDoublesEveryWall) {
    const MazeGrid grid = small_grid();
    Generate g;
    g.generate_all(grid);
    g.generate_all(grid);
    std::vector<std::string> twice = expected_names(grid);
    const std::vector<std::string> once = twice;
    twice.insert(twice.end(), once.begin(), once.end());
    EXPECT_EQ(generated_names(g.text()), twice);
}

// A code of three characters fails before anything is added; the same generator then goes on to
// the cut grid.
TEST(WorldGenerator, BadGridsFailAtTheCell) {
    Generate g;
    try {
        g.generate_single(2, 3, "000");
        FAIL() << "no exception";
    } catch (const std::out_of_range& e) {
        EXPECT_NE(std::string(e.what()).find("row 2, column 3"), std::string::npos) << e.what();
    }
    EXPECT_EQ(g.text(), golden("bare_template.world")) << "nothing added for a short code";

    MazeGrid lacking = filled("0111");
    // Row 4 keeps columns 0 to 9, so column 10 is the first cell that is missing.
    lacking[4].resize(10);
    try {
        g.generate_all(lacking);
        FAIL() << "no exception";
    } catch (const std::out_of_range& e) {
        EXPECT_NE(std::string(e.what()).find("row 4, column 10"), std::string::npos) << e.what();
    }
    const std::vector<std::string> names = generated_names(g.text());
    ASSERT_FALSE(names.empty());
    // Each cell of "0111" has a west wall only, so the last wall added before the failure is that
    // of row 4, column 9.
    EXPECT_EQ(names.back(), "p_4_9_W") << "the cells before the failing one keep their walls";
}

// A template read from a file is written in the world-file form: no XML declaration, double
// quotes, no indentation, the generated elements placed just before mymark and no line break at
// the end. Code "1011" has a south wall only, which gives one triple.
TEST(WorldGenerator, TemplateFileTakesThePlaceOfTheBuiltInOne) {
    TempDir dir;
    const std::string path = dir.write("t.sdf",
                                       "<?xml version='1.0'?>\n<sdf version='1.7'>\n  <world "
                                       "name='w'>\n    <mymark> </mymark>\n  </world>\n</sdf>\n");
    Generate g(path);
    g.generate_single(0, 0, "1011");
    EXPECT_EQ(g.text(), "<sdf version=\"1.7\">\n<world name=\"w\">\n" +
                            maze::element_text(Generate::visual_red(0, 0, 0)) +
                            maze::element_text(Generate::visual_white(0, 0, 0)) +
                            maze::element_text(Generate::collision_all(0, 0, 0)) +
                            "<mymark> </mymark>\n</world>\n</sdf>");
}

TEST(WorldGenerator, BadTemplateFilesFailWithTheirNameAndLine) {
    TempDir dir;
    struct Case {
        const char* name;
        std::string text;
        std::vector<std::string> parts;
    };
    const std::vector<Case> cases = {
        {"broken.sdf", "<sdf>\n<world>\n</sdf>\n", {"broken.sdf", "line 3"}},
        {"nomark.sdf", "<sdf><world/></sdf>", {"nomark.sdf", "mymark"}},
        {"nosdf.sdf", "<world><mymark/></world>", {"nosdf.sdf", "<sdf>"}},
        {"latin1.sdf", "<sdf>\n<mymark>\xe9</mymark></sdf>", {"latin1.sdf", "line 2", "UTF-8"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.write(c.name, c.text);
        try {
            Generate g(path);
            ADD_FAILURE() << "no exception";
        } catch (const std::runtime_error& e) {
            for (const std::string& part : c.parts)
                EXPECT_NE(std::string(e.what()).find(part), std::string::npos) << e.what();
        }
    }
    // A missing file and a folder given as the template path also fail as runtime errors.
    EXPECT_THROW(Generate(dir.file("missing.sdf")), std::runtime_error);
    EXPECT_THROW(Generate(dir.path().string()), std::runtime_error);
}

// Saving a bare world over a large one must leave exactly the bare bytes and no other file in the
// folder.
TEST(WorldGenerator, SavingReplacesTheWholeFileAtomically) {
    TempDir dir;
    const std::string path = dir.file("level.world");
    Generate big;
    big.generate_all(filled("0000"));
    big.save(path);
    const Generate bare;
    bare.save(path);
    EXPECT_EQ(maze_test::read_bytes(path), golden("bare_template.world"));
    EXPECT_EQ(files_in(dir.path()), std::vector<std::string>{"level.world"})
        << "no temporary file left";

    // A target that cannot be replaced fails, leaves no temporary file and changes nothing.
    std::filesystem::create_directory(dir.path() / "taken.world");
    // A folder standing at the target path makes the save fail and leaves the folder list as it
    // was.
    EXPECT_THROW(bare.save(dir.file("taken.world")), std::runtime_error);
    EXPECT_EQ(files_in(dir.path()), (std::vector<std::string>{"level.world", "taken.world"}));

    try {
        bare.save(dir.file("no-such-folder/level.world"));
        FAIL() << "no exception";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("no-such-folder"), std::string::npos) << e.what();
    }
    // A target in a missing folder fails with that folder named, and the folder is not created.
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "no-such-folder"));
}

// For every maze in the mazes folder, the worldbuild reader and generator must give the same grid
// and the same text as the display and generate ones.
TEST(WorldGenerator, StandAloneModuleWritesTheSameWorlds) {
    for (const auto& item : std::filesystem::directory_iterator(maze_test::source_path("mazes"))) {
        SCOPED_TRACE(item.path().filename().string());
        const MazeGrid grid = display::Display(item.path().string()).wallinfo();
        EXPECT_EQ(worldbuild::Display(item.path().string()).wallinfo(), grid);
        Generate a;
        a.generate_all(grid);
        worldbuild::Generate b;
        b.generate_all(grid);
        EXPECT_EQ(a.text(), b.text());
    }
}

// The walls written straight as text (worldbuild --world) against the document's form.
TEST(WorldGenerator, WallTextGivesTheDocumentsWorldFile) {
    // Besides the mazes, a grid with every wall and one with none cover both extremes.
    std::vector<std::pair<std::string, MazeGrid>> grids = {
        {"small grid", small_grid()}, {"all walls", filled("0000")}, {"no walls", filled("1111")}};
    for (const auto& item : std::filesystem::directory_iterator(maze_test::source_path("mazes")))
        grids.emplace_back(item.path().filename().string(),
                           display::Display(item.path().string()).wallinfo());
    TempDir dir;
    for (const auto& [name, grid] : grids) {
        SCOPED_TRACE(name);
        Generate g;
        g.generate_all(grid);
        pugi::xml_document doc;
        const pugi::xml_node mark =
            maze::load_world_template(doc, maze::builtin_world_template(), "built-in template");
        std::string walls;
        maze::append_grid_walls(walls, grid);
        // The written file must equal Generate::text byte for byte, so text() is the exact form of
        // the file.
        maze::save_world_file(doc, mark, walls, dir.file("w.world"));
        EXPECT_EQ(maze_test::read_bytes(dir.file("w.world")), g.text());
    }
}

// Both ways of writing walls must fail with the same message for a short code and for a short row.
TEST(WorldGenerator, WallTextFailsLikeTheDocument) {
    MazeGrid short_code = filled("0111");
    short_code[5][6] = "000";
    MazeGrid lacking = filled("0111");
    lacking[4].resize(10);
    for (const MazeGrid& grid : {short_code, lacking}) {
        // from_text starts as "none" and from_document as empty, so a path that throws nothing
        // makes the comparison fail.
        std::string from_document, from_text = "none";
        try {
            Generate().generate_all(grid);
        } catch (const std::out_of_range& e) {
            from_document = e.what();
        }
        std::string walls;
        try {
            maze::append_grid_walls(walls, grid);
        } catch (const std::out_of_range& e) {
            from_text = e.what();
        }
        EXPECT_EQ(from_text, from_document);
    }
}

// worldbuild::Generate reads template_text when it is constructed: changing it afterwards does not
// affect g. The value is put back before any check, so no later test sees the changed template.
TEST(WorldGenerator, StandAloneModuleParsesItsTemplateValueAtConstruction) {
    const std::string saved = worldbuild::template_text;
    worldbuild::template_text = "<sdf version='9'><mymark> </mymark></sdf>";
    worldbuild::Generate g;
    worldbuild::template_text = saved;
    EXPECT_EQ(g.text(), "<sdf version=\"9\"><mymark> </mymark></sdf>");
    // A generator built after the value is put back gives the bare template again.
    EXPECT_EQ(worldbuild::Generate().text(), golden("bare_template.world"));
}

// Reads levels.txt, where each line names a level and its maze file. Lines with fewer than two
// fields, and those whose level starts with '#', are skipped; each level's world/LEVEL.world must
// equal the freshly generated text.
TEST(WorldGenerator, CommittedLevelWorldsAreUpToDate) {
    std::ifstream levels(maze_test::source_path("world/levels.txt"));
    ASSERT_TRUE(levels);
    std::string line;
    int count = 0;
    while (std::getline(levels, line)) {
        std::istringstream fields(line);
        std::string level, maze_file;
        if (!(fields >> level >> maze_file) || level[0] == '#') continue;
        SCOPED_TRACE(level);
        ++count;
        Generate g;
        g.generate_all(display::Display(maze_test::source_path(maze_file)).wallinfo());
        EXPECT_EQ(g.text(),
                  maze_test::read_bytes(maze_test::source_path("world/" + level + ".world")))
            << "run world/regenerate.sh (or: cmake --build build --target world_files)";
    }
    // Exactly five levels must be listed, so a dropped line is caught too.
    EXPECT_EQ(count, 5);
}

}  // namespace
