/*
 * Tests the commands the program runs, each a program name plus a list of separate arguments, so
 * paths with spaces need no quoting. The commands start the simulator, spawn, delete and respawn
 * the robot model, reset the world, and start the camera viewers and contestant programs. The kill
 * commands use pkill -f with an anchored extended regular expression. Only a process started as
 * that program matches, not one whose command line merely mentions it.
 */
#include <gtest/gtest.h>

#include <regex>
#include <utility>
#include <vector>

#include "telemetry/sim_commands.h"

using telemetry::Command;

namespace telemetry {
// Lets gtest print a Command as its program followed by each argument in quotes, so a failed
// comparison shows the arguments apart.
void PrintTo(const Command& c, std::ostream* os) {
    *os << c.program;
    for (const auto& a : c.arguments) *os << " '" << a << "'";
}
}  // namespace telemetry

namespace {

TEST(SimCommands, SimulatorStartWithThePluginsAndTheWorld) {
    const std::vector<std::string> args{
        "--verbose",      "-s", "libgazebo_ros_init.so", "-s", "libgazebo_ros_factory.so",
        "world/a b.world"};
    // The flag chooses gzserver over gazebo; the arguments are identical either way.
    EXPECT_EQ(telemetry::simulator_start_command(true, "world/a b.world"),
              (Command{"gzserver", args}));
    EXPECT_EQ(telemetry::simulator_start_command(false, "world/a b.world"),
              (Command{"gazebo", args}));
}

TEST(SimCommands, RobotModelCommands) {
    EXPECT_EQ(telemetry::spawn_command("models/r.urdf"),
              (Command{"gz",
                       {"model", "-m", "ZLN_Robot", "-f", "models/r.urdf", "-x", "-1.35", "-y",
                        "-1.35", "-Y", "1.5708"}}));
    EXPECT_EQ(telemetry::delete_command(), (Command{"gz", {"model", "-m", "ZLN_Robot", "-d"}}));
    // Respawn coordinates print with at least one decimal, and the sign of -0.0 is kept.
    EXPECT_EQ(
        telemetry::respawn_command("m", 0, 1, -0.0),
        (Command{"gz",
                 {"model", "-m", "ZLN_Robot", "-f", "m", "-x", "0.0", "-y", "1.0", "-Y", "-0.0"}}));
    // More decimals are kept as given, not cut to one.
    EXPECT_EQ(telemetry::respawn_command("m", -0.5, 1.5, -3.1416).arguments,
              (std::vector<std::string>{"model", "-m", "ZLN_Robot", "-f", "m", "-x", "-0.5", "-y",
                                        "1.5", "-Y", "-3.1416"}));
    EXPECT_EQ(telemetry::world_reset_command(), (Command{"gz", {"world", "-r"}}));
}

TEST(SimCommands, KillListInOrder) {
    // clang-format off
    const std::vector<Command> expected{
        {"killall", {"-9", "gzserver"}},
        {"killall", {"-9", "gzclient"}},
        {"pkill", {"-9", "-f", "^([^ ]*/)?python3(\\.[0-9]+)? contest\\.py$"}},
        {"pkill", {"-9", "-f", "^([^ ]*/)?python3(\\.[0-9]+)? debug\\.py$"}},
        {"pkill", {"-9", "-f", "^([^ ]*/)?robotcam_node( |$)"}},
        {"pkill", {"-9", "-f", "^([^ ]*/)?overheadcam_node( |$)"}},
    };
    // clang-format on
    EXPECT_EQ(telemetry::kill_list(), expected);
    // Both viewers start with no arguments.
    EXPECT_EQ(telemetry::robot_camera_command(), (Command{"robotcam_node", {}}));
    EXPECT_EQ(telemetry::overhead_camera_command(), (Command{"overheadcam_node", {}}));
}

TEST(ContestantPrograms, StartAndKillOnlyThatProgram) {
    EXPECT_EQ(telemetry::contestant_start("contest.py"), (Command{"python3", {"contest.py"}}));
    const Command kill = telemetry::contestant_kill("contest.py");
    ASSERT_EQ(kill.program, "pkill");
    ASSERT_EQ(kill.arguments.size(), 3u);
    EXPECT_EQ(kill.arguments[0], "-9");
    EXPECT_EQ(kill.arguments[1], "-f");
    // pkill -f matches an extended regular expression against the whole command line
    const std::regex pattern(kill.arguments[2], std::regex::extended);
    // The interpreter may carry a directory and a minor-version suffix.
    for (const char* line :
         {"python3 contest.py", "/usr/bin/python3 contest.py", "python3.11 contest.py"})
        EXPECT_TRUE(std::regex_search(line, pattern)) << line;
    // The pattern is anchored at both ends. Another program, another script, an extra argument, a
    // command in front or "python" without the 3 all fail.
    for (const char* line :
         {"code contest.py", "python3 oldcontest.py", "python3 contestXpy", "python3 contest.py -v",
          "vim python3 contest.py", "python3 debug.py", "python contest.py"})
        EXPECT_FALSE(std::regex_search(line, pattern)) << line;
    // pattern_literal backslash-escapes regex metacharacters such as ., * and parentheses and
    // leaves letters, digits, the underscore and non-ASCII text as they are.
    EXPECT_EQ(telemetry::pattern_literal("a.b*c_1(é)"), "a\\.b\\*c_1\\(é\\)");
}

TEST(ContestantPrograms, EditorAndDebugProgram) {
    EXPECT_EQ(telemetry::editor_command("/a b/c.py"), (Command{"code", {"/a b/c.py"}}));
    // An empty path is still passed as one empty argument.
    EXPECT_EQ(telemetry::editor_command(""), (Command{"code", {""}}));
    EXPECT_EQ(telemetry::contestant_start("debug.py"), (Command{"python3", {"debug.py"}}));
}

TEST(ContestantPrograms, KillMatchesOnlyTheProgramAsStarted) {
    const Command kill = telemetry::contestant_kill("debug.py");
    ASSERT_EQ(kill.arguments.size(), 3u);
    const std::regex pattern(kill.arguments[2], std::regex::extended);
    // The script must appear exactly as it was started: a directory before it, a prefix on its
    // name or a trailing argument stops the match.
    const std::vector<std::pair<const char*, bool>> lines = {
        {"python3 debug.py", true},
        {"/usr/bin/python3 debug.py", true},
        {"/root/.pyenv/versions/3.11.7/bin/python3.11 debug.py", true},
        {"code debug.py", false},
        {"python3 debug.py --flag", false},
        {"python3 /home/u/debug.py", false},
        {"python3 mydebug.py", false},
        {"python3 debugXpy", false},
        {"build/bin/arena debug.py", false},
        {"vim /home/u/debug.py", false},
        {"python3 contest.py", false},
    };
    for (const auto& [line, match] : lines)
        EXPECT_EQ(std::regex_search(line, pattern), match) << line;
}

// The viewers' kills match the program by its name or its path, with or without arguments,
// and nothing that only mentions it.
TEST(SimCommands, ViewerKillMatchesOnlyTheProgram) {
    // Viewers match with a directory before the name and any arguments after a space. A suffix or
    // prefix on the name, or another program in front, does not match.
    for (const char* viewer : {"robotcam_node", "overheadcam_node"}) {
        const Command kill = telemetry::kill_program(viewer);
        ASSERT_EQ(kill.program, "pkill");
        ASSERT_EQ(kill.arguments.size(), 3u);
        EXPECT_EQ(kill.arguments[1], "-f");
        const std::regex pattern(kill.arguments[2], std::regex::extended);
        const std::string v = viewer;
        const std::vector<std::pair<std::string, bool>> lines = {
            {v, true},
            {"/home/u/arena/build/bin/" + v, true},
            {"./" + v + " --ros-args -r __ns:=/a", true},
            {"vim " + v + ".cpp", false},
            {"code /home/u/arena/cameras/" + v + ".cpp", false},
            {"tail -f " + v + ".log", false},
            {"tail -f /tmp/" + v, false},
            {v + ".cpp 1000", false},
            {"/home/u/" + v + "_old", false},
            {"x" + v, false},
            {"gdb /home/u/arena/build/bin/" + v, false},
        };
        for (const auto& [line, match] : lines)
            EXPECT_EQ(std::regex_search(line, pattern), match) << line;
    }
}

TEST(SimCommands, HeadlessChoiceOnlyForTheHiddenModeCode) {
    // Only exactly "519" shows the choice; a trailing space, another value or no value hides it.
    EXPECT_TRUE(telemetry::headless_choice_visible(std::string("519")));
    EXPECT_FALSE(telemetry::headless_choice_visible(std::string("519 ")));
    EXPECT_FALSE(telemetry::headless_choice_visible(std::string("0")));
    EXPECT_FALSE(telemetry::headless_choice_visible(std::nullopt));
}

}  // namespace
