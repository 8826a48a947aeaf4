#include "maze/worldbuild.h"

#include <utility>

#include "maze/maze_file.h"
#include "maze_painter.h"
#include "maze_window.h"
#include "picture/picture.h"
#include "scoring_text.h"
#include "wall_elements.h"
#include "world_document.h"
#include "world_template.h"
#include "world_writer.h"

namespace worldbuild {

std::string template_text = maze::builtin_world_template();

namespace {

constexpr int kKeyWaitMs = 100;

}  // namespace

Display::Display(std::string file) : filename(std::move(file)) {}

maze::MazeGrid Display::wallinfo() const { return maze::read_maze_file(filename); }

cv::Mat Display::block(cv::Mat img, const maze::MazeGrid& array, int x, int y) {
    maze::paint_block(img, array, x, y);
    return img;
}

cv::Mat Display::draw_maze(const maze::MazeGrid& array) {
    maze::show_maze(img, "maze", array);
    picture::waitKey(kKeyWaitMs);
    return img;
}

cv::Mat Display::draw_maze_scores(const maze::MazeGrid& array,
                                  const std::vector<std::string>& scores) {
    maze::show_maze(img, "scorers", array, [&](cv::Mat& canvas) {
        for (const std::string& text : scores) {
            const auto [x, y] = maze::parse_scoring_text(text);
            maze::paint_scoring_point(canvas, x, y);
        }
    });
    picture::waitKey(kKeyWaitMs);
    return img;
}

Generate::Generate(const std::optional<std::string>& file) {
    mark_ = file ? maze::load_world_template_file(soup, *file)
                 : maze::load_world_template(soup, template_text, "worldbuild template text");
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

}  // namespace worldbuild
