// Command lines of gzserver and gz, and the server address.

#include "command_line.h"
#include "master_uri.h"

#include <gtest/gtest.h>

using namespace sim;

// The first form packs the options into one argument with blanks, the second passes them
// separately. Both must give the same options, with plugins in the order given. An empty command
// line leaves the world empty, and "-u" sets paused.
TEST(ServerOptions, AcceptsTheStationsCommandLineInEitherForm) {
    const std::vector<std::vector<std::string>> forms = {
        {"--verbose -s libgazebo_ros_init.so -s libgazebo_ros_factory.so", "world/maze.world"},
        {"--verbose", "-s", "libgazebo_ros_init.so", "-s", "libgazebo_ros_factory.so",
         "world/maze.world"},
    };
    for (const auto& args : forms) {
        const ServerOptions o = parse_server_options(args);
        EXPECT_TRUE(o.verbose);
        EXPECT_EQ(o.plugins,
                  (std::vector<std::string>{"libgazebo_ros_init.so", "libgazebo_ros_factory.so"}));
        EXPECT_EQ(o.world, "world/maze.world");
    }
    EXPECT_EQ(parse_server_options({}).world, "");
    EXPECT_TRUE(parse_server_options({"-u"}).paused);
    // A world file whose name holds a blank is a file name, not options.
    EXPECT_EQ(parse_server_options({"my maze.world"}).world, "my maze.world");
}

TEST(ServerOptions, RefusesFaultyCommandLines) {
    const std::vector<std::vector<std::string>> bad = {
        {"--bogus"}, {"-s"}, {"a.world", "b.world"}, {"-e", "nothing"}, {"--seed", "x"}};
    // The cases are an unknown option, "-s" with no value, two world files, "-e" with an
    // unaccepted value and a seed that is not a number. args[0] labels each case.
    for (const auto& args : bad) EXPECT_THROW(parse_server_options(args), UsageError) << args[0];
}

// The same GzCommand is reused for each parse, so every parse must set its fields anew. "-r"
// resets time and models, and "-o" resets models only.
TEST(GzCommand, ReadsTheStationsCommands) {
    GzCommand c = parse_gz_command({"model", "-m", "ZLN_Robot", "-f", "models/micromouse.urdf",
                                    "-x", "-1.35", "-y", "-1.35", "-Y", "1.5708"});
    EXPECT_EQ(c.kind, GzCommand::model_spawn);
    EXPECT_EQ(c.name, "ZLN_Robot");
    EXPECT_EQ(c.file, "models/micromouse.urdf");
    EXPECT_DOUBLE_EQ(c.x, -1.35);
    EXPECT_DOUBLE_EQ(c.y, -1.35);
    EXPECT_DOUBLE_EQ(c.yaw, 1.5708);
    c = parse_gz_command({"model", "-m", "ZLN_Robot", "-d"});
    EXPECT_EQ(c.kind, GzCommand::model_delete);
    c = parse_gz_command({"world", "-r"});
    EXPECT_EQ(c.kind, GzCommand::world_reset);
    EXPECT_TRUE(c.reset_time && c.reset_models);
    c = parse_gz_command({"world", "-o"});
    EXPECT_TRUE(!c.reset_time && c.reset_models);
}

// A model command needs a name and exactly one action. Numbers must parse and must not be nan,
// every option needs its value, and unknown flags are refused. A world command needs an action,
// and "-r" with "-t" is refused. args.back() labels each case.
TEST(GzCommand, RefusesFaultyCommands) {
    const std::vector<std::vector<std::string>> bad = {
        {"model", "-m", "a"},                          // no action
        {"model", "-f", "x.urdf"},                     // no name
        {"model", "-m", "a", "-f", "x", "-d"},         // two actions
        {"model", "-m", "a", "-f", "x", "-x", "one"},  // not a number
        {"model", "-m", "a", "-f", "x", "-x", "nan"},
        {"model", "-m", "a", "-f", "x", "-x"},  // value missing
        {"model", "-m", "a", "-d", "--what"},
        {"world"},
        {"world", "-p", "maybe"},
        {"world", "-r", "-t"},
        {"camera", "-l"},
    };
    for (const auto& args : bad) {
        EXPECT_THROW(parse_gz_command(args), UsageError) << args.back();
    }
}

TEST(MasterUri, ReadsTheServerAddress) {
    struct Case {
        const char* text;
        const char* host;
        int port;
    } good[] = {{"", "127.0.0.1", 11345},
                {"http://localhost:11345", "127.0.0.1", 11345},
                {"http://127.0.0.1:40123/", "127.0.0.1", 40123},
                {"localhost:5000", "127.0.0.1", 5000},
                {"http://example.host", "example.host", 11345}};
    for (const Case& c : good) {
        const MasterAddress a = parse_master_uri(c.text);
        EXPECT_EQ(a.host, c.host) << c.text;
        EXPECT_EQ(a.port, c.port) << c.text;
    }
    // Refused: another scheme, an empty host, port 0 or 99999, which is outside 1 to 65535, a port
    // with letters, and a path after the port. Each throws std::invalid_argument.
    for (const char* bad : {"https://localhost:1", "http://:80", "http://h:0", "http://h:99999",
                            "http://h:12ab", "http://h:1/path"}) {
        EXPECT_THROW(parse_master_uri(bad), std::invalid_argument) << bad;
    }
}
