#pragma once

// What the station's modules `display` and `generate` share with the stand-alone `worldbuild`
// (library `maze_modules`, which loads neither of the first two): reading maze files and
// painting walls, and the world generator but for where its template comes from. Each
// module's classes derive from these and add what differs.

#include <opencv2/core.hpp>
#include <pugixml.hpp>

#include <string>
#include <unordered_set>

#include "maze/element.h"
#include "maze/maze_grid.h"

namespace maze {

class DisplayCore {
public:
    // Reads the maze file anew into a maze grid. Throws std::runtime_error when the file
    // cannot be opened (missing, unreadable, a folder) or is not UTF-8 text, and
    // std::out_of_range when it holds a 17th row or a 17th cell; messages name file and line.
    MazeGrid wallinfo() const;

    // Paints the wall bars of the cell in grid row x, column y onto img (970 x 970, BGR) and
    // returns the same picture. Throws std::out_of_range for an entry shorter than four
    // characters (after painting the sides tested before), a cell the grid lacks, or a cell
    // outside the picture.
    static cv::Mat block(cv::Mat img, const MazeGrid& array, int x = 0, int y = 0);

    std::string filename;  // the maze file path as given
    cv::Mat img;           // picture of the latest draw_maze / draw_maze_scores

protected:
    // Stores the maze file path; opens and checks nothing.
    explicit DisplayCore(std::string file);
};

class GenerateCore {
public:
    GenerateCore(const GenerateCore&) = delete;
    GenerateCore& operator=(const GenerateCore&) = delete;

    // The three elements of one wall of the cell in grid row x, column y; flag non-zero
    // selects the west wall ("W"), zero the south wall ("S").
    static Element visual_red(int x, int y, int flag);
    static Element visual_white(int x, int y, int flag);
    static Element collision_all(int x, int y, int flag);

    // Adds the west and south walls that `wall` marks ("0" as its fourth and third character
    // from the end) in front of <mymark>. Throws std::out_of_range for a code shorter than
    // four characters, before adding anything.
    void generate_single(int x, int y, const std::string& wall);

    // generate_single for every cell, rows 0..15 outer, columns 0..15 inner. Throws
    // std::out_of_range at the first cell the grid lacks.
    void generate_all(const MazeGrid& walls);

    // The world file text: the <sdf> element in the world file form.
    std::string text() const;

    // Writes text() to `file` through a temporary file in the same folder and a rename, so a
    // failed write leaves any earlier file untouched. Throws std::runtime_error naming the path.
    void save(const std::string& file) const;

    // The world document. Change it only through the operations above: the generator keeps
    // track of the <mymark> element and of the elements it inserted.
    pugi::xml_document soup;

protected:
    GenerateCore() = default;
    // The template in `soup` was parsed: its <mymark> element.
    void set_mark(pugi::xml_node mark) { mark_ = mark; }

private:
    pugi::xml_node mark_;
    std::unordered_set<const void*> generated_;
};

}  // namespace maze
