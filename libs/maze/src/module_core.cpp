/*
 * Thin adapters from the DisplayCore and GenerateCore members to the maze reading, painting, wall
 * element and world writing functions; GenerateCore's generating calls insert walls in front of
 * mark_ and record them in generated_, which text and save then use together with soup.
 */
#include "maze/module_core.h"

#include <utility>

#include "maze/maze_file.h"
#include "maze_painter.h"
#include "wall_elements.h"
#include "world_writer.h"

namespace maze {

DisplayCore::DisplayCore(std::string file) : filename(std::move(file)) {}

MazeGrid DisplayCore::wallinfo() const { return read_maze_file(filename); }

// img is taken by value, but a cv::Mat copy shares its pixels, so the bars also appear in the
// caller's picture.
cv::Mat DisplayCore::block(cv::Mat img, const MazeGrid& array, int x, int y) {
    paint_block(img, array, x, y);
    return img;
}

Element GenerateCore::visual_red(int x, int y, int flag) { return wall_red_strip(x, y, flag); }

Element GenerateCore::visual_white(int x, int y, int flag) { return wall_white_body(x, y, flag); }

Element GenerateCore::collision_all(int x, int y, int flag) { return wall_collision(x, y, flag); }

void GenerateCore::generate_single(int x, int y, const std::string& wall) {
    add_cell_walls(mark_, generated_, x, y, wall);
}

void GenerateCore::generate_all(const MazeGrid& walls) { add_grid_walls(mark_, generated_, walls); }

std::string GenerateCore::text() const { return world_text(soup, generated_); }

void GenerateCore::save(const std::string& file) const { save_world_file(soup, generated_, file); }

}  // namespace maze
