#pragma once

// Builds maze files in tests: every side starts closed; open() opens one side of a cell.

#include <initializer_list>
#include <string>

#include "maze_grid.h"
#include "maze_reader.h"

namespace verifier_test {

class MazeBuilder {
public:
    // Opens the side of cell (x, y) towards `heading` (0 N, 1 E, 2 S, 3 W) from both cells.
    // The outer west, south and east walls can be opened; the north border cannot.
    MazeBuilder& open(int x, int y, int heading) {
        switch (heading) {
            case 0:
                if (y + 1 < 16) south_[x][y + 1] = true;
                break;
            case 1:
                vertical_[y][x + 1] = true;
                break;
            case 2:
                south_[x][y] = true;
                break;
            case 3:
                vertical_[y][x] = true;
                break;
        }
        return *this;
    }

    // Opens every inner side: an open field inside a closed border.
    MazeBuilder& open_field() {
        for (int x = 0; x < 16; ++x) {
            for (int y = 0; y < 16; ++y) {
                if (x < 15) open(x, y, 1);
                if (y < 15) open(x, y, 0);
            }
        }
        return *this;
    }

    // Opens a corridor through the cells given as successive neighbours.
    MazeBuilder& corridor(std::initializer_list<verifier::Cell> cells) {
        const verifier::Cell* prev = nullptr;
        for (const auto& cell : cells) {
            if (prev) {
                const int dx = cell.first - prev->first, dy = cell.second - prev->second;
                open(prev->first, prev->second, dy == 1 ? 0 : dx == 1 ? 1 : dy == -1 ? 2 : 3);
            }
            prev = &cell;
        }
        return *this;
    }

    std::string zln() const {
        std::string text;
        for (int r = 0; r < 16; ++r) {
            const int y = 15 - r;
            for (int c = 0; c < 16; ++c) {
                text += vertical_[y][c] ? ' ' : '|';
                text += south_[c][y] ? ' ' : '_';
            }
            text += vertical_[y][16] ? ' ' : '|';
            text += '\n';
        }
        return text;
    }

    verifier::MazeGrid grid() const {
        return verifier::read_maze_text(zln(), verifier::WallCharset::Spaces, "built maze");
    }

private:
    bool vertical_[16][17] = {};  // [y][k]: the side west of column k
    bool south_[16][16] = {};     // [x][y]: the south side of cell (x, y)
};

}  // namespace verifier_test
