/*
 * Draws mazes in picture windows and builds the world generator from a template file or from the
 * built-in template text.
 */
#include "maze/worldbuild.h"

#include "maze_painter.h"
#include "maze_window.h"
#include "picture/picture.h"
#include "scoring_text.h"
#include "world_document.h"
#include "world_template.h"

namespace worldbuild {

// A modifiable copy of the built-in template, which Generate loads whenever it is given no file.
std::string template_text = maze::builtin_world_template();

namespace {

constexpr int kKeyWaitMs = 100;

}  // namespace

cv::Mat Display::draw_maze(const maze::MazeGrid& array) {
    maze::show_maze(img, "maze", array);
    // Pumps window events for 100 ms so the window paints before the caller goes on.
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

// set_mark receives the first <mymark> of the loaded template. Load errors propagate as
// std::runtime_error.
Generate::Generate(const std::optional<std::string>& file) {
    set_mark(file ? maze::load_world_template_file(soup, *file)
                  : maze::load_world_template(soup, template_text, "worldbuild template text"));
}

}  // namespace worldbuild
