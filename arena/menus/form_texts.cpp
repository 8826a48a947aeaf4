/*
 * Builds the wall indicator's style sheet, one border piece per side, from the last four
 * characters of a wall text.
 */
#include "menus/form_texts.h"

#include <stdexcept>

namespace station {

std::string wall_indicator_style(const std::string& walls) {
    if (walls.size() < 4)
        throw std::invalid_argument("wall text '" + walls + "' has fewer than four sides");
    const std::size_t n = walls.size();
    const auto piece = [](const char* side, char c) {
        return std::string("border-") + side + ":20px solid " + (c == '1' ? "white" : "red") +
               ";\n";
    };
    // For "1101": top takes '1' (white), right '0' (red), bottom '1' (white) and left '1' (white).
    // Any characters before the last four are ignored.
    return piece("top", walls[n - 1]) + piece("right", walls[n - 2]) +
           piece("bottom", walls[n - 3]) + piece("left", walls[n - 4]);
}

}  // namespace station
