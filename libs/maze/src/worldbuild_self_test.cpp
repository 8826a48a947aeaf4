#include "maze/worldbuild.h"

namespace worldbuild {

void self_test(const std::string& maze_file, const std::string& world_file, std::ostream& out) {
    Display display(maze_file);
    const maze::MazeGrid grid = display.wallinfo();
    display.draw_maze(grid);
    Generate generator;
    generator.generate_all(grid);
    generator.save(world_file);
    out << "success" << std::endl;
}

}  // namespace worldbuild

// The self-test's entry for the worldbuild program, which loads this library only for it.
extern "C" __attribute__((visibility("default"))) void worldbuild_self_test_entry(
    const std::string& maze_file, const std::string& world_file, std::ostream& out) {
    worldbuild::self_test(maze_file, world_file, out);
}
