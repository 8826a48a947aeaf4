#include "maze_reader.h"

#include "common/file_io.h"
#include "maze/maze_file.h"

namespace verifier {
namespace {

maze::WallCharset maze_charset(WallCharset charset) {
    return charset == WallCharset::Pillars ? maze::WallCharset::Pillars : maze::WallCharset::Spaces;
}

MazeGrid as_verifier_grid(const maze::MazeGrid& read) {
    MazeGrid grid;
    for (int r = 0; r < kMazeSize; ++r)
        for (int c = 0; c < kMazeSize; ++c) grid[r][c] = read.at(r).at(c);
    return grid;
}

// The one maze reader, with its failures as the verifier's own.
template <typename Read>
MazeGrid read_as_verifier(Read&& read) {
    try {
        return as_verifier_grid(read());
    } catch (const common::FileError& e) {
        throw MazeFileError(e.path() + ": cannot " + e.action() + " the maze file: " + e.cause());
    } catch (const std::exception& e) {
        throw MazeFileError(e.what());
    }
}

}  // namespace

MazeGrid blank_grid() {
    MazeGrid grid;
    for (auto& row : grid) row.fill(maze::kBlankEntry);
    return grid;
}

MazeGrid read_maze_text(const std::string& text, WallCharset charset, const std::string& source) {
    return read_as_verifier(
        [&] { return maze::read_maze_bytes(text, source, maze_charset(charset)); });
}

MazeGrid read_maze_file(const std::string& path, WallCharset charset) {
    return read_as_verifier([&] { return maze::read_maze_file(path, maze_charset(charset)); });
}

}  // namespace verifier
