#include "maze_reader.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "utf8_text.h"

namespace verifier {
namespace {

constexpr std::size_t kEntryLimit = 5;
constexpr std::size_t kLastCellEast = 32;  // east side of cell 15, not a cell of its own

// Lines without their ends; LF, CR LF and CR each end a line, a final end adds no line.
std::vector<std::string> split_lines(const std::string& text) {
    std::vector<std::string> lines;
    std::string line;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char ch = text[i];
        if (ch == '\n' || ch == '\r') {
            lines.push_back(line);
            line.clear();
            if (ch == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        } else {
            line += ch;
        }
    }
    if (!line.empty()) lines.push_back(line);
    return lines;
}

std::string convert_spaces(const std::string& ch) {
    if (ch == "|" || ch == "_") return "0";
    if (ch == " ") return "1";
    return ch;
}

// place: 0 west, 1 south, 2 east.
std::string convert_pillars(const std::string& ch, int place) {
    if (ch == "|") return place == 1 ? "1" : "0";
    if (ch == "_") return place == 1 ? "0" : "1";
    return ch;
}

void append_limited(std::string& entry, std::string_view ch) {
    if (char_count(entry) < kEntryLimit) entry += ch;
}

std::string where(const std::string& source, std::size_t line_index) {
    return source + ": line " + std::to_string(line_index + 1) + ": ";
}

void read_line(MazeGrid& grid, std::size_t r, const std::vector<std::string>& chars,
               WallCharset charset, const std::string& source) {
    const std::size_t length = chars.size();
    if (length == 0) return;
    if (r >= static_cast<std::size_t>(kMazeSize)) {
        throw MazeFileError(where(source, r) +
                            "a 17th line that holds characters; a maze file has 16 lines");
    }
    if (length > kLastCellEast + 2) {
        throw MazeFileError(where(source, r) + "the line has " + std::to_string(length) +
                            " characters, more than the 33 (34) of a maze line");
    }
    if (charset == WallCharset::Pillars && length < kLastCellEast + 1) {
        throw MazeFileError(where(source, r) + "the line has " + std::to_string(length) +
                            " characters; with the set Pillar:'|' every line has 33 (or 34) "
                            "characters or none");
    }
    std::size_t c = 0;
    for (std::size_t i = 0; i < length && i != kLastCellEast; i += 2) {
        std::string entry;
        for (std::size_t k = 0; k < 3 && i + k < length; ++k) {
            entry += charset == WallCharset::Spaces ? convert_spaces(chars[i + k])
                                                    : convert_pillars(chars[i + k], int(k));
        }
        grid[r][c] = first_chars(entry, kEntryLimit);
        ++c;
    }
}

}  // namespace

MazeGrid blank_grid() {
    MazeGrid grid;
    for (auto& row : grid) row.fill("     ");
    return grid;
}

MazeGrid read_maze_text(const std::string& text, WallCharset charset, const std::string& source) {
    std::size_t bad_at = 0;
    if (!valid_utf8(text, &bad_at)) {
        const auto line = std::count(text.begin(), text.begin() + long(bad_at), '\n');
        throw MazeFileError(where(source, std::size_t(line)) +
                            "the file is not UTF-8 text; save it as UTF-8 and open it again");
    }
    MazeGrid grid = blank_grid();
    const std::vector<std::string> lines = split_lines(text);
    for (std::size_t r = 0; r < lines.size(); ++r) {
        read_line(grid, r, split_chars(lines[r]), charset, source);
    }
    for (int c = 0; c < kMazeSize; ++c) append_limited(grid[0][c], "0");
    for (int r = 1; r < kMazeSize; ++r) {
        for (int c = 0; c < kMazeSize; ++c) append_limited(grid[r][c], char_at(grid[r - 1][c], 1));
    }
    return grid;
}

MazeGrid read_maze_file(const std::string& path, WallCharset charset) {
    std::error_code ec;
    if (std::filesystem::is_directory(path, ec)) {
        throw MazeFileError(path + ": is a folder, not a maze file; choose a .ZLN file");
    }
    std::ifstream in(path, std::ios::in | std::ios::binary);
    if (!in) {
        throw MazeFileError(path + ": cannot open the maze file for reading (" +
                            std::strerror(errno) + "); check that it exists and is readable");
    }
    std::ostringstream bytes;
    bytes << in.rdbuf();
    if (in.bad()) {
        throw MazeFileError(path + ": reading the maze file failed; check the file and the disk");
    }
    return read_maze_text(bytes.str(), charset, path);
}

}  // namespace verifier
