#include "maze/maze_file.h"

#include <stdexcept>
#include <vector>

#include "common/file_io.h"
#include "common/utf8.h"
#include "text_file.h"

// Maze file: line r is grid row r. At position 2c stands the west side of cell c (the east
// side of cell c - 1), at 2c + 1 its south side, at 32 the east side of cell 15; position 33
// is ignored. Lines end at "\n", "\r\n" or a lone "\r"; a final line end starts no line.

namespace maze {

namespace {

namespace utf8 = common::utf8;

constexpr std::size_t kLastSidePosition = 32;
constexpr std::size_t kLongestLine = 34;

char32_t spaces_code(char32_t ch, std::size_t) {
    if (ch == U'|' || ch == U'_') return U'0';
    if (ch == U' ') return U'1';
    return ch;
}

// place: 0 west, 1 south, 2 east.
char32_t pillars_code(char32_t ch, std::size_t place) {
    if (ch == U'|') return place == 1 ? U'1' : U'0';
    if (ch == U'_') return place == 1 ? U'0' : U'1';
    return ch;
}

void append_limited(std::u32string& entry, char32_t ch) {
    if (entry.size() < kEntryLimit) entry += ch;
}

// Takes the file's bytes piece by piece and fills the grid line by line. Of the current line
// it keeps at most the characters a maze line may hold, and it counts the rest.
class LineReader {
public:
    LineReader(const std::string& path, WallCharset charset)
        : path_(path),
          code_(charset == WallCharset::Spaces ? spaces_code : pillars_code),
          pillars_(charset == WallCharset::Pillars),
          grid_(kMazeSize, std::vector<std::u32string>(
                               kMazeSize, std::u32string(kBlankEntry.begin(), kBlankEntry.end()))) {
    }

    // `bytes` continues the file; `last` says that nothing follows.
    void feed(std::string_view bytes, bool last) {
        carry_.append(bytes.data(), bytes.size());
        std::size_t i = 0;
        while (i < carry_.size()) {
            const std::size_t need = utf8::sequence_length(static_cast<unsigned char>(carry_[i]));
            if (need != 0 && i + need > carry_.size() && !last) break;  // rest comes next
            char32_t ch = 0;
            const std::size_t len = utf8::decode_at(carry_, i, ch);
            if (len == 0) not_utf8(offset_ + i);
            take(ch);
            i += len;
        }
        carry_.erase(0, i);
        offset_ += i;
    }

    MazeGrid finish() {
        if (length_ > 0) end_line();
        for (std::u32string& entry : grid_[0]) append_limited(entry, U'0');
        for (std::size_t r = 1; r < grid_.size(); ++r)
            for (std::size_t c = 0; c < grid_[r].size(); ++c)
                append_limited(grid_[r][c], grid_[r - 1][c].at(1));
        MazeGrid out(grid_.size());
        for (std::size_t r = 0; r < grid_.size(); ++r)
            for (const std::u32string& entry : grid_[r]) out[r].push_back(utf8::encode(entry));
        return out;
    }

private:
    std::string where() const {
        return "maze file " + path_ + ": line " + std::to_string(row_ + 1) + ": ";
    }

    [[noreturn]] void not_utf8(std::size_t offset) const {
        throw std::runtime_error(where() + "not valid UTF-8 text (byte " +
                                 std::to_string(offset + 1) +
                                 " of the file); save the maze file as UTF-8 text");
    }

    void take(char32_t ch) {
        if (ch == U'\n' || ch == U'\r') {
            const bool second_half = ch == U'\n' && after_cr_;
            after_cr_ = ch == U'\r';
            if (!second_half) end_line();
            return;
        }
        after_cr_ = false;
        ++length_;
        if (row_ >= grid_.size())
            throw std::out_of_range(where() + "a maze file has 16 lines, but line " +
                                    std::to_string(row_ + 1) +
                                    " holds text (row 16 of a 16-row grid); remove it");
        if (length_ <= kLongestLine) line_ += ch;
    }

    void end_line() {
        if (length_ > kLongestLine)
            throw std::out_of_range(
                where() + std::to_string(length_) +
                " characters, but a maze line holds at most 34 (character 35 starts column 16 "
                "of a 16-column grid)");
        if (pillars_ && length_ != 0 && length_ <= kLastSidePosition)
            throw std::out_of_range(where() + "the line has " + std::to_string(length_) +
                                    " characters; with the set Pillar:'|' every line has 33 "
                                    "(or 34) characters or none");
        if (row_ < grid_.size()) fill_row(grid_[row_]);
        ++row_;
        line_.clear();
        length_ = 0;
    }

    void fill_row(std::vector<std::u32string>& row) const {
        std::size_t c = 0;
        for (std::size_t i = 0; i < line_.size(); i += 2) {
            if (i == kLastSidePosition) continue;
            std::u32string entry = line_.substr(i, 3);
            for (std::size_t k = 0; k < entry.size(); ++k) entry[k] = code_(entry[k], k);
            row.at(c++) = entry.substr(0, kEntryLimit);
        }
    }

    const std::string& path_;
    char32_t (*code_)(char32_t, std::size_t);
    bool pillars_;
    std::vector<std::vector<std::u32string>> grid_;
    std::string carry_;       // bytes not yet decoded: at most one cut-off sequence between feeds
    std::size_t offset_ = 0;  // bytes of the file before carry_
    std::u32string line_;     // the current line's first characters
    std::size_t length_ = 0;  // characters of the current line
    std::size_t row_ = 0;     // lines ended so far
    bool after_cr_ = false;
};

}  // namespace

MazeGrid read_maze_bytes(std::string_view bytes, const std::string& path, WallCharset charset) {
    LineReader reader(path, charset);
    reader.feed(bytes, true);
    return reader.finish();
}

MazeGrid read_maze_file(const std::string& path, WallCharset charset) {
    try {
        common::InputFile file(path);
        LineReader reader(path, charset);
        char buffer[65536];
        for (;;) {
            const std::size_t n = file.read(buffer, sizeof buffer);
            reader.feed(std::string_view(buffer, n), n == 0);
            if (n == 0) return reader.finish();
        }
    } catch (const common::FileError& e) {
        throw e.named("maze file");
    }
}

}  // namespace maze
