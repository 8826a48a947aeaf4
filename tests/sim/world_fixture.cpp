/*
 * Builds maze world files for the tests. A Grid holds 16×16 four-character wall codes. `open_grid`
 * marks the outer edges, `add_wall` marks a wall in both cells that share it, and `world_text`
 * turns the codes into red wall boxes inside a fixed SDF frame with floor, light, physics and an
 * overhead camera. `write_temp` puts each file into one temporary folder made on the first call,
 * and `robot_model_path` locates the URDF under ARENA_SOURCE_DIR.
 */
#include "world_fixture.h"

#include <unistd.h>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include "../support/test_env.h"

namespace simtest {

namespace {

// Keeps at most two decimals but at least one digit after the point. For example, 0.9 gives "0.90"
// and then "0.9", while 1.0 gives "1.00", then "1.", then "1.0". Zeros before the point are never
// stripped, because stripping stops at the '.'.
std::string two_decimals(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.2f", v);
    std::string s = buf;
    while (s.back() == '0') s.pop_back();
    if (s.back() == '.') s += '0';
    return s;
}

// Each wall emits three elements with the same x, y and yaw: a 1 cm red strip on top at z 0.05, a
// 4 cm visual at z 0.025, and a 5 cm collision at z 0.03. They are named "paint_v_", "v_" and "p_"
// plus the key. The box is 0.192 m long and 0.012 m thick, so yaw "0" lays it east–west and
// "1.5708" lays it north–south.
std::string wall(const std::string& key, double x, double y, const char* yaw) {
    const std::string xs = two_decimals(x), ys = two_decimals(y);
    const std::string pose_tail = std::string(" 0 -0 ") + yaw;
    return "<visual name=\"paint_v_" + key + "\"><pose frame=\"\">" + xs + " " + ys + " 0.05" +
           pose_tail +
           "</pose><geometry><box><size>0.192 0.012 0.01</size></box></geometry><material><script>"
           "<name>Gazebo/Red</name><uri>file://media/materials/scripts/gazebo.material</uri>"
           "</script></material></visual>"
           "<visual name=\"v_" +
           key + "\"><pose frame=\"\">" + xs + " " + ys + " 0.025" + pose_tail +
           "</pose><geometry><box><size>0.192 0.012 0.04</size></box></geometry></visual>"
           "<collision name=\"p_" +
           key + "\"><pose frame=\"\">" + xs + " " + ys + " 0.03" + pose_tail +
           "</pose><geometry><box><size>0.192 0.012 0.05</size></box></geometry>"
           "<max_contacts>10</max_contacts><surface><contact><ode></ode></contact><bounce></bounce>"
           "<friction><torsional><ode></ode></torsional><ode></ode></friction></surface></"
           "collision>";
}

}  // namespace

Grid open_grid() {
    // "1111" means no wall on any side, and each character is set to '0' where a wall stands.
    // Every cell of column 0, row 15, column 15 and row 0 gets its outer side closed.
    Grid g(16, std::vector<std::string>(16, "1111"));
    for (int i = 0; i < 16; ++i) {
        g[i][0][0] = '0';   // west edge
        g[15][i][1] = '0';  // south edge
        g[i][15][2] = '0';  // east edge
        g[0][i][3] = '0';   // north edge
    }
    return g;
}

void add_wall(Grid& g, int x, int y, char side) {
    // Row 0 is the north row, so y counts up from the south. For example, add_wall(g, 0, 0, 'E')
    // marks g[15][0][2] and the neighbour's west side g[15][1][0]. A neighbour outside the grid is
    // skipped.
    const int row = 15 - y, col = x;
    auto set = [&](int r, int c, int place) {
        if (r >= 0 && r < 16 && c >= 0 && c < 16) g[r][c][place] = '0';
    };
    switch (side) {
        case 'W':
            set(row, col, 0);
            set(row, col - 1, 2);
            break;
        case 'S':
            set(row, col, 1);
            set(row + 1, col, 3);
            break;
        case 'E':
            set(row, col, 2);
            set(row, col + 1, 0);
            break;
        case 'N':
            set(row, col, 3);
            set(row - 1, col, 1);
            break;
        default:
            // No cell has been changed when an unknown side throws.
            throw std::invalid_argument("side must be W, S, E or N");
    }
}

std::string world_text(const Grid& grid) {
    std::string walls;
    for (int c = 0; c < 16; ++c) {
        // The outer north and east walls are drawn for every column and row whatever the grid
        // says, at 1.44, which is half a cell (0.09) beyond the outermost centre 1.35.
        walls += wall("0_" + std::to_string(c) + "_N", -1.35 + 0.18 * c, 1.44, "0") + "\n";
    }
    for (int r = 0; r < 16; ++r) {
        walls += wall(std::to_string(r) + "_15_E", 1.44, 1.35 - 0.18 * r, "1.5708") + "\n";
    }
    for (int r = 0; r < 16; ++r) {
        for (int c = 0; c < 16; ++c) {
            const std::string& code = grid.at(r).at(c);
            const std::string key = std::to_string(r) + "_" + std::to_string(c);
            // Only the west and south characters of each cell are drawn, so a cell's east or north
            // wall shows only through its neighbour's code or the fixed outer walls. For example,
            // the east wall of cell (0, 0) is the west wall of g[15][1], at x = −1.35 + 0.18 −
            // 0.09 = −1.26 and y = −1.35. The north wall of (0, 2) is the south of g[12][0], at y
            // = 1.35 − 2.16 − 0.09 = −0.9.
            if (code.at(code.size() - 4) == '0') {
                walls += wall(key + "_W", -1.35 + 0.18 * c - 0.09, 1.35 - 0.18 * r, "1.5708");
            }
            if (code.at(code.size() - 3) == '0') {
                walls += wall(key + "_S", -1.35 + 0.18 * c, 1.35 - 0.18 * r - 0.09, "0");
            }
        }
    }
    // The walls go into the "base" link of the "my_maze" model, after a 2.892 m square floor. A
    // fixed joint keeps the camera link 2.58 m above the maze.
    return std::string("<sdf version=\"1.6\">\n<world name=\"default\">\n") +
           "<model name=\"ground_plane\">\n<static>1</static>\n<link name=\"link\">\n"
           "<collision name=\"collision\">\n<geometry>\n<plane>\n<normal>0 0 1</normal>\n"
           "<size>100 100</size>\n</plane>\n</geometry>\n<max_contacts>10</max_contacts>\n"
           "</collision>\n<visual name=\"visual\">\n<cast_shadows>0</cast_shadows>\n<geometry>\n"
           "<plane>\n<normal>0 0 1</normal>\n<size>100 100</size>\n</plane>\n</geometry>\n"
           "<material>\n<script>\n<uri>file://media/materials/scripts/gazebo.material</uri>\n"
           "<name>Gazebo/Grey</name>\n</script>\n</material>\n</visual>\n</link>\n</model>\n"
           "<light name=\"sun\" type=\"directional\">\n<pose frame=\"\">0 0 10 0 -0 0</pose>\n"
           "</light>\n<!-- <gui fullscreen='0'></gui> -->\n"
           "<physics default=\"0\" name=\"default_physics\" type=\"ode\">\n"
           "<real_time_update_rate>0</real_time_update_rate>\n<max_step_size>0.001</"
           "max_step_size>\n"
           "<real_time_factor>1</real_time_factor>\n</physics>\n<gravity>0 0 -9.8</gravity>\n"
           "<scene>\n<ambient>0.4 0.4 0.4 1</ambient>\n<background>0.7 0.7 0.7 1</background>\n"
           "<shadows>1</shadows>\n</scene>\n<wind/>\n"
           "<model name=\"my_maze\">\n<link name=\"base\">\n<pose frame=\"\">0 0 0 0 -0 0</pose>\n"
           "<inertial>\n<mass>1</mass>\n<pose frame=\"\">0 0 0.05 0 -0 0</pose>\n</inertial>\n"
           "<self_collide>0</self_collide>\n<kinematic>0</kinematic>\n"
           "<visual name=\"visual\">\n<pose frame=\"\">0 0 0.0025 0 -0 "
           "0</pose>\n<geometry>\n<box>\n"
           "<size>2.892 2.892 0.005</size>\n</box>\n</geometry>\n<material>\n<script>\n"
           "<uri>file://media/materials/scripts/gazebo.material</uri>\n<name>Gazebo/White</name>\n"
           "</script>\n</material>\n</visual>\n<collision name=\"collision\">\n"
           "<pose frame=\"\">0 0 0.0025 0 -0 0</pose>\n<geometry>\n<box>\n"
           "<size>2.892 2.892 0.005</size>\n</box>\n</geometry>\n<max_contacts>10</max_contacts>\n"
           "</collision>\n" +
           walls +
           "<mymark> </mymark>\n<enable_wind>0</enable_wind>\n</link>\n"
           "<link name=\"camera_link\">\n<pose>0 0 2.58 0 1.57 1.57</pose>\n<gravity>1</gravity>\n"
           "<visual name=\"visual\">\n<geometry>\n<box>\n<size>0.01 0.01 0.01</size>\n</box>\n"
           "</geometry>\n</visual>\n<collision name=\"collision\">\n<pose>0 0 0 0 -0 0</pose>\n"
           "<geometry>\n<box>\n<size>0.01 0.01 0.01</size>\n</box>\n</geometry>\n</collision>\n"
           "<sensor name=\"camera_world\" type=\"camera\">\n<always_on>1</always_on>\n"
           "<update_rate>20</update_rate>\n<visualize>false</visualize>\n"
           "<enable_metrics>1</enable_metrics>\n<camera>\n<horizontal_fov>1.047</horizontal_fov>\n"
           "<image>\n<width>1000</width>\n<height>1000</height>\n</image>\n<clip>\n<near>0.1</"
           "near>\n"
           "<far>100</far>\n</clip>\n</camera>\n"
           "<plugin filename=\"libgazebo_ros_camera.so\" name=\"camera_controller_world\"/>\n"
           "</sensor>\n</link>\n<joint name=\"camera_joint\" "
           "type=\"fixed\">\n<parent>base</parent>\n"
           "<child>camera_link</child>\n<pose>0 0 0 0 0 0</pose>\n</joint>\n"
           "<pose frame=\"\">0 0 0 0 -0 0</pose>\n</model>\n"
           "<state world_name=\"default\">\n<sim_time>0 0</sim_time>\n<model name=\"my_maze\">\n"
           "<pose frame=\"\">0 0 0 0 -0 0</pose>\n<scale>1 1 1</scale>\n</model>\n</state>\n"
           "</world>\n</sdf>";
}

std::string write_temp(const std::string& name, const std::string& text) {
    // The folder is made once per process on the first call and reused afterwards, so writing the
    // same name again replaces the earlier file.
    static std::string folder;
    if (folder.empty()) {
        const char* base = std::getenv("TMPDIR");
        std::string pattern = std::string(base ? base : "/tmp") + "/simtest-XXXXXX";
        // mkdtemp fills in the XXXXXX of `pattern` in place, which is why `pattern` is stored as
        // the folder afterwards.
        if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot make a temporary folder");
        folder = pattern;
    }
    const std::string path = folder + "/" + name;
    std::ofstream out(path, std::ios::binary);
    out << text;
    // The stream state is checked after writing, so a file that failed to open is caught here too.
    if (!out) throw std::runtime_error("cannot write " + path);
    return path;
}

std::string robot_model_path() {
    return test_support::arena_env("ARENA_SOURCE_DIR") + "/models/micromouse.urdf";
}

}  // namespace simtest
