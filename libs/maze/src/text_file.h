#pragma once

// Whole-file reads and atomic whole-file writes (common/file_io.h) with messages that name
// the kind of file: `what` is "world template", "world file" and the like.

#include <string>

namespace maze {

// Throws std::runtime_error when the file cannot be opened or read, or is no regular file.
std::string read_file(const std::string& path, const std::string& what);

// On any failure `path` keeps its earlier content and std::runtime_error names it and the cause.
void write_file_atomically(const std::string& path, const std::string& data,
                           const std::string& what);

}  // namespace maze
