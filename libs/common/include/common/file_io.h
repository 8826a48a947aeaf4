#pragma once

// Whole-file reads, atomic whole-file writes and appends that leave no torn record.
// Failures throw FileError, which names the step, the path, the cause and what to do.

#include <cstddef>
#include <functional>
#include <limits>
#include <stdexcept>
#include <string>
#include <string_view>

namespace common {

class FileError : public std::runtime_error {
public:
    // what(): "cannot <action> "<path>": <reason> (<advice>)", or with `noun` (the kind of
    // file) "cannot <action> <noun> "<path>": ...".
    FileError(std::string action, std::string path, std::string reason, std::string advice = {},
              std::string noun = {});

    const std::string& action() const { return action_; }  // "open", "read", "write"
    const std::string& path() const { return path_; }
    const std::string& reason() const { return reason_; }  // strerror text or a short cause
    const std::string& advice() const { return advice_; }  // may be empty
    // Reason and advice: "No such file or directory (check the path)".
    std::string cause() const;

    // The same failure with the kind of file named: "cannot open maze file "m.ZLN": ...".
    FileError named(const std::string& noun) const;

private:
    std::string action_, path_, reason_, advice_, noun_;
};

// A regular file open for reading. Opening never blocks: a FIFO, a device or a folder is
// refused before anything is read from it.
class InputFile {
public:
    explicit InputFile(const std::string& path);
    ~InputFile();
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;

    // Up to `size` bytes, 0 at the end of the file.
    std::size_t read(char* buffer, std::size_t size);
    // The file's size when it was opened.
    std::size_t size() const { return size_; }

private:
    std::string path_;
    int fd_ = -1;
    std::size_t size_ = 0;
};

// Every byte of a regular file; a file of more than `limit` bytes is refused.
std::string read_whole_file(const std::string& path,
                            std::size_t limit = std::numeric_limits<std::size_t>::max());

// Writes `data` to a new file beside `path` with the target's permissions, flushes it to disk,
// renames it over `path` and flushes the folder. On a failure up to the rename the new file
// is removed, `path` keeps its earlier content byte for byte, and FileError says why; when
// only the folder's flush fails, FileError says that the new content is in place. A
// read-only target, a folder in its place and a missing folder are failures. A link is
// written through. `before_replace`, when given, runs once the new file is on disk, just
// before the rename: when it throws, the new file is removed and its exception goes on.
void write_file_atomically(const std::string& path, std::string_view data,
                           const std::function<void()>& before_replace = {});

// Appends `data` at the end of `path` in one piece, creating the file when missing. When the
// append fails part-way the file is cut back to its earlier size, so no fragment stays.
void append_to_file(const std::string& path, std::string_view data);

}  // namespace common
