/*
 * Provides the file helpers the maze tests share. TempDir creates a uniquely named folder under
 * the system temporary directory and removes it, with everything in it, when the object is
 * destroyed. It cannot be copied, so only one object ever removes a given folder. write() stores
 * exact bytes inside that folder and returns the path. read_bytes() loads a whole file back, and
 * source_path() resolves paths inside the source tree named by ARENA_SOURCE_DIR.
 */
#pragma once

// Temporary folders and files for the maze tests.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>

namespace maze_test {

class TempDir {
public:
    TempDir() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "maze-test-XXXXXX").string();
        // mkdtemp replaces the XXXXXX in the buffer itself, which is why the pattern is a mutable
        // string and its result is then kept as path_.
        if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot make a temporary folder");
        path_ = pattern;
    }
    ~TempDir() {
        std::error_code ec;
        // The error_code overload keeps the destructor from throwing when the folder is already
        // gone or cannot be removed.
        std::filesystem::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::string file(const std::string& name) const { return (path_ / name).string(); }

    std::string write(const std::string& name, const std::string& bytes) const {
        const std::string p = file(name);
        // Binary mode keeps "\r\n" and other bytes exactly as given, and opening the file
        // truncates anything written to the same name earlier.
        std::ofstream out(p, std::ios::binary);
        out << bytes;
        if (!out) throw std::runtime_error("cannot write " + p);
        return p;
    }

private:
    std::filesystem::path path_;
};

inline std::string read_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline std::string source_path(const std::string& relative) {
    const char* root = std::getenv("ARENA_SOURCE_DIR");
    if (!root)
        throw std::runtime_error("ARENA_SOURCE_DIR is not set (run the tests through ctest)");
    return (std::filesystem::path(root) / relative).string();
}

}  // namespace maze_test
