#include "maze/generate.h"

#include "wall_elements.h"
#include "world_document.h"
#include "world_template.h"
#include "world_writer.h"

namespace generate {

Generate::Generate(const std::optional<std::string>& file) {
    mark_ = file ? maze::load_world_template_file(soup, *file)
                 : maze::load_world_template(soup, maze::builtin_world_template(),
                                             "built-in world template");
}

maze::Element Generate::visual_red(int x, int y, int flag) {
    return maze::wall_red_strip(x, y, flag);
}

maze::Element Generate::visual_white(int x, int y, int flag) {
    return maze::wall_white_body(x, y, flag);
}

maze::Element Generate::collision_all(int x, int y, int flag) {
    return maze::wall_collision(x, y, flag);
}

void Generate::generate_single(int x, int y, const std::string& wall) {
    maze::add_cell_walls(mark_, generated_, x, y, wall);
}

void Generate::generate_all(const maze::MazeGrid& walls) {
    maze::add_grid_walls(mark_, generated_, walls);
}

std::string Generate::text() const { return maze::world_text(soup, generated_); }

void Generate::save(const std::string& file) const {
    maze::save_world_file(soup, generated_, file);
}

}  // namespace generate
