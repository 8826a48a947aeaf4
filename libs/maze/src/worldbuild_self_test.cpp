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
