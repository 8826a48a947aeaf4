#include "maze_reader.h"

#include <stdexcept>
#include <vector>

#include "text_file.h"
#include "utf8.h"

// Maze file: line r is grid row r. At position 2c stands the west side of cell c (the east
// side of cell c - 1), at 2c + 1 its south side, at 32 the east side of cell 15; position 33
// is ignored. "|" and "_" are walls ("0"), a blank is an opening ("1"); any other character
// is copied unchanged. The north side of row 0 is always a wall and the north side of a
// lower row is the south side of the row above.

namespace maze {

namespace {

constexpr std::size_t kLastSidePosition = 32;

std::string where(const std::string& path, std::size_t line) {
    return "maze file \"" + path + "\", line " + std::to_string(line + 1);
}

// Splits at "\n", "\r\n" and a lone "\r"; a final line end starts no further line.
std::vector<std::u32string> split_lines(const std::u32string& text) {
    std::vector<std::u32string> lines;
    std::u32string line;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char32_t ch = text[i];
        if (ch == U'\n' || ch == U'\r') {
            if (ch == U'\r' && i + 1 < text.size() && text[i + 1] == U'\n') ++i;
            lines.push_back(line);
            line.clear();
        } else {
            line += ch;
        }
    }
    if (!line.empty()) lines.push_back(line);
    return lines;
}

void append_limited(std::u32string& entry, char32_t ch) {
    if (entry.size() < kEntryLimit) entry += ch;
}

char32_t side_code(char32_t ch) {
    if (ch == U'|' || ch == U'_') return U'0';
    if (ch == U' ') return U'1';
    return ch;
}

}  // namespace

MazeGrid read_maze_bytes(const std::string& bytes, const std::string& path) {
    std::u32string text;
    std::size_t bad = 0;
    if (!decode_utf8(bytes, text, bad)) {
        std::size_t line = 0;
        for (std::size_t i = 0; i < bad; ++i) {
            if (bytes[i] == '\n' || (bytes[i] == '\r' && (i + 1 >= bad || bytes[i + 1] != '\n')))
                ++line;
        }
        throw std::runtime_error(where(path, line) + ": not valid UTF-8 text (byte " +
                                 std::to_string(bad + 1) +
                                 " of the file); save the maze file as UTF-8 text");
    }

    const std::u32string blank(kBlankEntry.begin(), kBlankEntry.end());
    std::vector<std::vector<std::u32string>> grid(kMazeSize,
                                                  std::vector<std::u32string>(kMazeSize, blank));
    const std::vector<std::u32string> lines = split_lines(text);
    for (std::size_t r = 0; r < lines.size(); ++r) {
        const std::u32string& line = lines[r];
        std::size_t c = 0;
        for (std::size_t i = 0; i < line.size(); ++i) {
            if (i % 2 == 1 || i == kLastSidePosition) continue;
            if (r >= grid.size())
                throw std::out_of_range(where(path, r) + ": a maze file has 16 lines, but line " +
                                        std::to_string(r + 1) +
                                        " holds text (row 16 of a 16-row grid); remove it");
            if (c >= grid[r].size())
                throw std::out_of_range(
                    where(path, r) + ": " + std::to_string(line.size()) +
                    " characters, but a maze line holds at most 34 (character " +
                    std::to_string(i + 1) + " starts column 16 of a 16-column grid)");
            std::u32string entry = line.substr(i, 3);
            for (char32_t& ch : entry) ch = side_code(ch);
            grid[r][c] = entry.substr(0, kEntryLimit);
            ++c;
        }
    }

    for (std::u32string& entry : grid[0]) append_limited(entry, U'0');
    for (std::size_t r = 1; r < grid.size(); ++r)
        for (std::size_t c = 0; c < grid[r].size(); ++c)
            append_limited(grid[r][c], grid[r - 1][c].at(1));

    MazeGrid out(grid.size());
    for (std::size_t r = 0; r < grid.size(); ++r)
        for (const std::u32string& entry : grid[r]) out[r].push_back(encode_utf8(entry));
    return out;
}

MazeGrid read_maze_file(const std::string& path) {
    return read_maze_bytes(read_file(path, "maze file"), path);
}

}  // namespace maze
