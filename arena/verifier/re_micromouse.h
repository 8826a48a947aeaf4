#pragma once

// Cell-by-cell search model of a maze robot: knowledge map, strategies, step map,
// path following, exploration and the fast run. No window and no picture.

#include <array>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "maze_grid.h"

// The four walls of the current cell seen from the heading.
struct RelativeWalls {
    std::string frontpath, rightpath, backpath, leftpath;
};

class ReMicromouse {
public:
    ReMicromouse(const verifier::MazeGrid& array, int id);

    void valuesinit();

    void turnright();
    void turnleft();
    void turnback();
    // One cell along `dir`; records the walls of a cell entered for the first time.
    // Throws verifier::SearchError when the move would leave the 16 by 16 maze.
    void moveoneblock();

    RelativeWalls abs_to_rel() const;
    // Left, left-front (0), front, right-front (0), right.
    std::array<double, 5> get_laser() const;
    bool destinationcheck() const;
    int crosswaycheck() const;

    // Step map, path following and search drivers.
    void mapstepedit(int dx, int dy);
    void objectgoto(int dx, int dy);
    std::pair<int, verifier::Cell> mazesearch();
    void spurt(verifier::Cell dest);

    // Crossway strategies: they only turn the model.
    void crosswaychoice();
    void centralmethod();
    void rightmethod();
    void leftmethod();
    void frontrightmethod();
    void frontleftmethod();

    verifier::MazeGrid array;
    int id = 0;
    int mouse_x = 0;
    int mouse_y = 0;
    int dir = 0;
    verifier::KnowledgeMap mapblock;
    std::vector<verifier::Cell> crosswaystack;
    std::optional<verifier::StepMap> mapstep;

private:
    void coordinateupdate();
    void savewallinfo();
};
