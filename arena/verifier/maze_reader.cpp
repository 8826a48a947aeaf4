/*
 * Wraps the shared maze reader so that every std::exception it throws reaches the verifier as a
 * MazeFileError.
 */
#include "maze_reader.h"

#include "common/file_io.h"
#include "maze/maze_file.h"

namespace verifier {
namespace {

// The one maze reader, with its failures as the verifier's own.
template <typename Read>
MazeGrid read_as_verifier(Read&& read) {
    // A FileError with path "a.ZLN", action "open" and cause C becomes "a.ZLN: cannot open the
    // maze file: C"; other std::exceptions keep their text.
    try {
        return read();
    } catch (const common::FileError& e) {
        throw MazeFileError(e.path() + ": cannot " + e.action() + " the maze file: " + e.cause());
    } catch (const std::exception& e) {
        throw MazeFileError(e.what());
    }
}

}  // namespace

// A kMazeSize × kMazeSize grid with every entry kBlankEntry.
MazeGrid blank_grid() {
    return MazeGrid(kMazeSize, std::vector<std::string>(kMazeSize, maze::kBlankEntry));
}

MazeGrid read_maze_text(const std::string& text, WallCharset charset, const std::string& source) {
    return read_as_verifier([&] { return maze::read_maze_bytes(text, source, charset); });
}

MazeGrid read_maze_file(const std::string& path, WallCharset charset) {
    return read_as_verifier([&] { return maze::read_maze_file(path, charset); });
}

}  // namespace verifier
