// gzserver and gz as the station runs them: spawn, delete, respawn, reset, and faults.

#include "sim_process.h"
#include "world_fixture.h"

#include <httplib.h>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <sstream>

using namespace simtest;

namespace {

// Writes the fixture's open grid with one east wall at cell (0, 0) to a temporary maze.world and
// returns the path write_temp gives.
std::string maze_world() {
    Grid grid = open_grid();
    add_wall(grid, 0, 0, 'E');
    return write_temp("maze.world", world_text(grid));
}

// Scans the output token by token and reads the six numbers after each "pose" key into the vector;
// a later key overwrites an earlier one, and with no key, or with a number that fails to read,
// zeros remain.
std::vector<double> pose_of(const Finished& info) {
    std::istringstream in(info.out);
    std::string key;
    std::vector<double> pose(6);
    while (in >> key) {
        if (key == "pose") {
            for (double& v : pose) in >> v;
        }
    }
    return pose;
}

// Arguments of the station's spawn at the start cell with yaw 1.5708; index 4 is the empty model
// file slot and index 6 the x value, which spawn_at overwrites by position, so the order here must
// stay as it is.
const std::vector<std::string> spawn = {"model", "-m", "ZLN_Robot", "-f", "",      "-x",
                                        "-1.35", "-y", "-1.35",     "-Y", "1.5708"};

std::vector<std::string> spawn_at(const std::string& file, const std::string& x = "-1.35") {
    std::vector<std::string> args = spawn;
    args[4] = file;
    args[6] = x;
    return args;
}

}  // namespace

TEST(Programs, GzWithoutServerSaysSoAndFails) {
    // A port just found free, so no server answers there.
    const std::map<std::string, std::string> env = {
        {"GAZEBO_MASTER_URI", "http://localhost:" + std::to_string(free_port())}};
    for (const auto& args : {std::vector<std::string>{"world", "-r"},
                             std::vector<std::string>{"model", "-m", "ZLN_Robot", "-d"},
                             spawn_at(robot_model_path())}) {
        const Finished r = run(bin("gz"), args, env);
        EXPECT_NE(r.exit_code, 0);
        EXPECT_NE(r.err.find("gz: no simulator answers at http://localhost:"), std::string::npos)
            << r.err;
    }
    // A master URI that is not http is refused with its value quoted in the error.
    const Finished bad = run(bin("gz"), {"world"}, {{"GAZEBO_MASTER_URI", "ftp://x"}});
    EXPECT_NE(bad.exit_code, 0);
    EXPECT_NE(bad.err.find("GAZEBO_MASTER_URI=\"ftp://x\""), std::string::npos) << bad.err;
}

TEST(Programs, SpawnDeleteRespawnAndReset) {
    // The plugin options go to gzserver as one string in one argument.
    Server server(maze_world(), {"--verbose -s libgazebo_ros_init.so -s libgazebo_ros_factory.so"});
    ASSERT_TRUE(server.ready()) << server.process().err();
    const auto env = server.env();
    const std::string model = robot_model_path();

    Finished r = run(bin("gz"), spawn_at(model), env);
    ASSERT_EQ(r.exit_code, 0) << r.err;
    r = run(bin("gz"), {"model", "-m", "ZLN_Robot", "-i"}, env);  // right after the spawn
    ASSERT_EQ(r.exit_code, 0) << r.err;
    std::vector<double> pose = pose_of(r);
    EXPECT_NEAR(pose[0], -1.35, 1e-9);
    EXPECT_NEAR(pose[1], -1.35, 1e-9);
    EXPECT_NEAR(pose[5], 1.5708, 1e-9);

    // A second spawn under the same name must fail while the first model stands.
    r = run(bin("gz"), spawn_at(model), env);
    EXPECT_NE(r.exit_code, 0);
    EXPECT_NE(r.err.find("is already in the world"), std::string::npos) << r.err;

    // The station's respawn: delete, then spawn at the pose boxes' values.
    ASSERT_EQ(run(bin("gz"), {"model", "-m", "ZLN_Robot", "-d"}, env).exit_code, 0);
    // Deleting twice fails the second time, naming the missing model.
    r = run(bin("gz"), {"model", "-m", "ZLN_Robot", "-d"}, env);
    EXPECT_NE(r.exit_code, 0);
    EXPECT_NE(r.err.find("no model named \"ZLN_Robot\""), std::string::npos) << r.err;
    ASSERT_EQ(run(bin("gz"), spawn_at(model, "-0.99"), env).exit_code, 0);
    pose = pose_of(run(bin("gz"), {"model", "-m", "ZLN_Robot", "-i"}, env));
    EXPECT_NEAR(pose[0], -0.99, 1e-9);

    // After a world reset the model is back at -0.99, the x of its latest spawn, not the -1.35 of
    // the first.
    r = run(bin("gz"), {"world", "-r"}, env);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    pose = pose_of(run(bin("gz"), {"model", "-m", "ZLN_Robot", "-i"}, env));
    EXPECT_NEAR(pose[0], -0.99, 1e-9);  // back at its own spawn pose
    EXPECT_TRUE(server.process().running());
}

TEST(Programs, SpawnRefusesBadModelFilesNamingThem) {
    Server server(maze_world());
    ASSERT_TRUE(server.ready()) << server.process().err();
    const auto env = server.env();
    const std::string broken = write_temp("broken.urdf", "<robot name='x'><link name='a'>");
    // A valid world file given as a robot model, refused for its <sdf> root.
    const std::string world_as_model = maze_world();
    struct Case {
        std::string file;
        std::string expected;
    } cases[] = {
        {"/nonexistent/robot.urdf", "/nonexistent/robot.urdf: cannot read the file"},
        {broken, broken + ": not well-formed XML at line 1"},
        {world_as_model, world_as_model + ": the root element is <sdf>"},
    };
    for (const Case& c : cases) {
        const Finished r = run(bin("gz"), spawn_at(c.file), env);
        EXPECT_NE(r.exit_code, 0);
        EXPECT_NE(r.err.find("gz: cannot spawn model \"ZLN_Robot\": " + c.expected),
                  std::string::npos)
            << r.err;
    }
    // None of the refused spawns may end the server.
    EXPECT_TRUE(server.process().running());
}

TEST(Programs, ServerSurvivesBadRequests) {
    Server server(maze_world());
    ASSERT_TRUE(server.ready()) << server.process().err();
    // Requests go straight to the server's HTTP port, without gz.
    httplib::Client http("127.0.0.1", server.port());
    // The third case's body is built with an explicit length so its leading NUL byte is kept, and
    // the yaw 1e999 of the fourth is beyond the range of a double.
    struct Case {
        const char* method;
        const char* path;
        std::string body;
        int status;
    } cases[] = {
        {"POST", "/model/spawn", "<robot name='r'><link name='b'/></robot>", 400},  // no name
        {"POST", "/model/spawn?name=a&x=abc", "<robot name='r'><link name='b'/></robot>", 400},
        {"POST", "/model/spawn?name=a", std::string("\0\xff<<", 4), 400},
        {"POST", "/model/spawn?name=a&yaw=1e999", "<robot name='r'><link name='b'/></robot>", 400},
        {"POST", "/model/delete", "", 400},
        {"GET", "/model/info?name=nobody", "", 404},
        {"POST", "/world/pause?value=2", "", 400},
        {"GET", "/view?width=0&height=10", "", 400},
        {"GET", "/no/such/thing", "", 404},
    };
    for (const Case& c : cases) {
        auto res = std::string(c.method) == "GET" ? http.Get(c.path)
                                                  : http.Post(c.path, c.body, "text/plain");
        ASSERT_TRUE(res) << c.path;
        EXPECT_EQ(res->status, c.status) << c.path << ": " << res->body;
    }
    // Clients that leave before the answer (a window killed while a picture downloads).
    for (int i = 0; i < 5; ++i) {
        // A raw socket lets the client close right after the first bytes of a 2000 x 2000 picture
        // arrive, before the body is read.
        const int s = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(static_cast<uint16_t>(server.port()));
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ASSERT_EQ(connect(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
        const std::string req = "GET /view?width=2000&height=2000 HTTP/1.1\r\nHost: x\r\n\r\n";
        ASSERT_EQ(send(s, req.data(), req.size(), 0), static_cast<ssize_t>(req.size()));
        char first[16];
        recv(s, first, sizeof first, 0);  // the answer has begun
        close(s);
    }
    auto view = http.Get("/view?width=64&height=48");
    ASSERT_TRUE(view);
    // After the dropped clients a normal picture must still come whole: 64 * 48 pixels at three
    // bytes each is 9216 bytes.
    EXPECT_EQ(view->body.size(), 64u * 48u * 3u);
    EXPECT_TRUE(server.process().running());
}

TEST(Programs, ServerRefusesBadStarts) {
    const std::string broken = write_temp("broken.world", "<sdf><world>");
    struct Case {
        std::vector<std::string> args;
        std::string expected;
    } cases[] = {
        {{"/nonexistent/maze.world"}, "gzserver: /nonexistent/maze.world: cannot read the file"},
        {{broken}, "gzserver: " + broken + ": not well-formed XML"},
        {{"--frobnicate", broken}, "gzserver: unknown option \"--frobnicate\""},
    };
    for (const Case& c : cases) {
        // Each start gets a port nothing listens on, so only the arguments can be at fault.
        const Finished r =
            run(bin("gzserver"), c.args,
                {{"GAZEBO_MASTER_URI", "http://localhost:" + std::to_string(free_port())}});
        EXPECT_NE(r.exit_code, 0);
        EXPECT_NE(r.err.find(c.expected), std::string::npos) << r.err;
    }
    // A second server on a taken address says so and ends.
    Server first(maze_world());
    ASSERT_TRUE(first.ready());
    // first.env() carries the first server's port, so the second one tries the same address.
    const Finished second = run(bin("gzserver"), {maze_world()}, first.env());
    EXPECT_NE(second.exit_code, 0);
    EXPECT_NE(second.err.find("cannot listen at 127.0.0.1:" + std::to_string(first.port())),
              std::string::npos)
        << second.err;
}
