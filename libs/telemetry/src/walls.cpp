/*
 * Reads walls from beam ranges and places the front, right and left readings on the cell's sides
 * for the robot's heading.
 */
#include "telemetry/walls.h"

#include <stdexcept>

namespace telemetry {

bool beam_open(double range) { return range > wall_threshold; }

std::string robot_wall_string(int dir, double front, double right, double left) {
    const char f = beam_open(front) ? '1' : '0';
    const char r = beam_open(right) ? '1' : '0';
    const char l = beam_open(left) ? '1' : '0';
    const char b = '1';
    switch (dir) {
        case 0:
            // Code 0 puts left on west, back on south, right on east and front on north. Each
            // further code turns these one step, so code 1 puts front on east.
            return {'1', l, b, r, f};
        case 1:
            return {'1', b, r, f, l};
        case 2:
            return {'1', r, f, l, b};
        case 3:
            return {'1', f, l, b, r};
        default:
            throw std::invalid_argument("heading code " + std::to_string(dir) +
                                        " is not one of 0 to 3");
    }
}

}  // namespace telemetry
