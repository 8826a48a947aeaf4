// Rules of the station that need no window.
#include "menus/station_rules.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

using namespace station;

namespace {

// Only argc == 2 with a non-empty argv[1] yields a name. "-style" is taken as a user name, not as
// a toolkit option. No argument, an empty argument or two names give an empty optional.
TEST(Arguments, ExactlyOneNonEmptyName) {
    char prog[] = "arena", alice[] = "alice", empty[] = "", other[] = "bob", style[] = "-style";
    char* one[] = {prog, alice, nullptr};
    EXPECT_EQ(user_name_from(2, one).value_or("?"), "alice");
    char* qt_option[] = {prog, style, nullptr};
    EXPECT_EQ(user_name_from(2, qt_option).value_or("?"), "-style");
    char* none[] = {prog, nullptr};
    EXPECT_FALSE(user_name_from(1, none));
    char* blank[] = {prog, empty, nullptr};
    EXPECT_FALSE(user_name_from(2, blank));
    char* two[] = {prog, alice, other, nullptr};
    EXPECT_FALSE(user_name_from(3, two));
    // The program name passed in follows "usage: " in the text.
    EXPECT_TRUE(usage_text("arena").startsWith("usage: arena USERNAME"));
}

// The entry's object name picks the section ("robotchange" gives robot; "mazechange" and
// "robot_maze" give maze). Any other name keeps the section passed second.
TEST(ModelPaths, SectionOfTheMenuEntry) {
    EXPECT_EQ(model_section_for("model_action_robotchange", ""), "robot");
    EXPECT_EQ(model_section_for("model_action_mazechange", "robot"), "maze");
    EXPECT_EQ(model_section_for("robot_maze", ""), "maze");
    EXPECT_EQ(model_section_for("other", "robot"), "robot");
    EXPECT_EQ(model_dialog_title("robot"), "robot model");
}

struct FileCase {
    const char* section;
    const char* path;
    bool accepted;
};

// The check is case-sensitive and needs no dot before the ending: "micromouseurdf" passes, while
// ".URDF" and a trailing space fail. An empty path, or an empty section, is refused.
TEST(ModelPaths, FileTest) {
    const FileCase cases[] = {
        {"robot", "/m/micromouse.urdf", true},
        {"robot", "/m/micromouseurdf", true},
        {"robot", "/m/micromouse.URDF", false},
        {"robot", "/m/a.world", false},
        {"robot", "", false},
        {"maze", "/w/a.world", true},
        {"maze", "/w/aworld", true},
        {"maze", "/m/a.urdf", false},
        {"maze", "/w/a.world ", false},
        {"", "/m/a.urdf", false},
    };
    for (const FileCase& c : cases) {
        EXPECT_EQ(model_file_accepted(c.section, c.path), c.accepted) << c.section << " " << c.path;
    }
    EXPECT_EQ(model_file_hint("robot"), "请选择一个urdf文件");
    EXPECT_EQ(model_file_hint("maze"), "请选择一个world文件");
}

struct MazeCase {
    const char* path;
    bool accepted;
    const char* base;
    const char* name;
};

// The ending must be the upper-case "ZLN". The maze name stops at the first dot of the base name,
// so "a.b.ZLN" gives "a", and a dot in a directory ("maze.sets") is ignored.
TEST(MazeFiles, NamesAndTest) {
    const MazeCase cases[] = {
        {"/home/user/mazes/maze5.ZLN", true, "maze5.ZLN", "maze5"},
        {"/home/user/maze.sets/maze5.ZLN", true, "maze5.ZLN", "maze5"},
        {"a.b.ZLN", true, "a.b.ZLN", "a"},
        {"/m/mazeZLN", true, "mazeZLN", "mazeZLN"},
        {"/m/maze5.zln", false, "maze5.zln", "maze5"},
        {"/m/maze5.Zln", false, "maze5.Zln", "maze5"},
        {"/m/notes.txt", false, "notes.txt", "notes"},
        {"", false, "", ""},
    };
    for (const MazeCase& c : cases) {
        EXPECT_EQ(is_maze_file(c.path), c.accepted) << c.path;
        EXPECT_EQ(maze_file_base_name(c.path), c.base) << c.path;
        EXPECT_EQ(maze_name(c.path), c.name) << c.path;
    }
}

// Each expected suffix is the last four characters of the time's text; for example,
// "1734330000.25" ends in "0.25".
TEST(MazeFiles, ClockSuffix) {
    EXPECT_EQ(clock_suffix(1734330000.123456), "3456");
    EXPECT_EQ(clock_suffix(1734330000.25), "0.25");
    EXPECT_EQ(clock_suffix(1734330000.0), "00.0");
}

// Names holding "%1" or "%2" stay as they are in every path.
TEST(MazeFiles, WorldTargetNeverTaken) {
    // Once the plain path and the "_0.25" path are taken, numbering starts at 2. "_0.25_2" is
    // taken as well, so "_0.25_3" comes back.
    for (const QString name : {"maze5", "a%1", "%2%1b", "%%1"}) {
        std::set<QString> taken;
        const auto is_taken = [&](const QString& p) { return taken.count(p) > 0; };
        EXPECT_EQ(world_target_path(name, 1734330000.25, is_taken), "./world/" + name + ".world");
        taken.insert("./world/" + name + ".world");
        EXPECT_EQ(world_target_path(name, 1734330000.25, is_taken),
                  "./world/" + name + "_0.25.world");
        taken.insert("./world/" + name + "_0.25.world");
        taken.insert("./world/" + name + "_0.25_2.world");
        EXPECT_EQ(world_target_path(name, 1734330000.25, is_taken),
                  "./world/" + name + "_0.25_3.world");
    }
}

}  // namespace
