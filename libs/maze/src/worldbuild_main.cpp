// worldbuild: the stand-alone world-building module's command line.

#include <exception>
#include <filesystem>
#include <iostream>
#include <stdexcept>
#include <string>
#include <vector>

#include <dlfcn.h>

#include "common/guard.h"
#include "maze/maze_file.h"
#include "world_document.h"
#include "world_template.h"
#include "world_writer.h"

namespace {

const char* const kUsage =
    "usage: worldbuild --self-test [MAZE [WORLD]]\n"
    "       worldbuild --world MAZE WORLD\n"
    "\n"
    "  --self-test  read the maze file MAZE (default maze5.ZLN), show it in the picture\n"
    "               window \"maze\", write its world file WORLD (default: the maze file's\n"
    "               name with the ending .world, in the working directory), print success\n"
    "  --world      write the world file of MAZE to WORLD without showing a window\n";

int usage_error(const std::string& what) {
    std::cerr << "worldbuild: " << what << "\n" << kUsage;
    return 2;
}

// "mazes/88.ZLN" -> "88.world"; "maze5.ZLN" -> "maze5.world".
std::string default_world_file(const std::string& maze_file) {
    std::string name = std::filesystem::path(maze_file).filename().string();
    if (name.size() >= 3 && name.compare(name.size() - 3, 3, "ZLN") == 0) {
        name.erase(name.size() - 3);
        if (!name.empty() && name.back() == '.') name.pop_back();
    }
    if (name.empty()) name = "maze";
    return name + ".world";
}

// --world: the world generator of the worldbuild library with its built-in template, run
// here without loading that library, which brings the picture windows and Qt. The walls go
// straight into the file's text, not through the document.
void write_world(const std::string& world_file, const maze::MazeGrid& grid) {
    pugi::xml_document soup;
    const pugi::xml_node mark =
        maze::load_world_template(soup, maze::builtin_world_template(), "worldbuild template text");
    std::string walls;
    walls.reserve(240 * 1024);
    maze::append_grid_walls(walls, grid);
    maze::save_world_file(soup, mark, walls, world_file);
}

// The worldbuild library beside the libraries of this program: ../lib from the folder of
// the program itself. A bare name would rely on the program's run path, which the loader
// does not search for dlopen under a sanitizer's runtime.
std::string library_path() {
    std::error_code error;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) return WORLDBUILD_LIBRARY;
    return (self.parent_path().parent_path() / "lib" / WORLDBUILD_LIBRARY).string();
}

// --self-test: shows a window, so it runs in the worldbuild library, loaded now.
void run_self_test(const std::string& maze_file, const std::string& world_file) {
    const std::string path = library_path();
    void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library)
        throw std::runtime_error(std::string("cannot load the worldbuild library: ") + dlerror() +
                                 " (build the target worldbuild)");
    using Entry = void (*)(const std::string&, const std::string&, std::ostream&);
    auto entry = reinterpret_cast<Entry>(dlsym(library, "worldbuild_self_test_entry"));
    if (!entry)
        throw std::runtime_error(std::string("the worldbuild library has no self-test: ") +
                                 dlerror());
    entry(maze_file, world_file, std::cout);
}

int count_walls(const maze::MazeGrid& grid) {
    int walls = 0;
    for (const auto& row : grid)
        for (const auto& entry : row)
            if (entry.size() >= 4)
                walls += (entry[entry.size() - 4] == '0') + (entry[entry.size() - 3] == '0');
    return walls;
}

}  // namespace

static int run_worldbuild(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty()) return usage_error("no command given");
    const std::string& command = args[0];
    if (command == "--help" || command == "-h") {
        std::cout << kUsage;
        return 0;
    }
    try {
        if (command == "--self-test") {
            if (args.size() > 3) return usage_error("--self-test takes at most MAZE and WORLD");
            const std::string maze_file = args.size() > 1 ? args[1] : "maze5.ZLN";
            const std::string world_file =
                args.size() > 2 ? args[2] : default_world_file(maze_file);
            run_self_test(maze_file, world_file);
            return 0;
        }
        if (command == "--world") {
            if (args.size() != 3) return usage_error("--world needs MAZE and WORLD");
            const maze::MazeGrid grid = maze::read_maze_file(args[1]);
            write_world(args[2], grid);
            std::cout << "wrote " << args[2] << " (" << count_walls(grid) << " maze walls from "
                      << args[1] << ")" << std::endl;
            return 0;
        }
    } catch (const std::exception& e) {
        std::cerr << "worldbuild: " << e.what() << std::endl;
        return 1;
    }
    return usage_error("unknown command \"" + command + "\"");
}

int main(int argc, char** argv) {
    return common::run_main("worldbuild", [&] { return run_worldbuild(argc, argv); });
}
