#pragma once

// Whole-file reads and atomic whole-file writes. `what` names the kind of file in messages
// ("maze file", "world template", "world file").

#include <string>

namespace maze {

// Reads every byte of a regular file. Throws std::runtime_error when it cannot be opened or
// read, or names a folder.
std::string read_file(const std::string& path, const std::string& what);

// Writes `data` to a new temporary file in the same folder, flushes it to disk and renames
// it over `path`. On any failure the temporary file is removed, `path` keeps its earlier
// content, and std::runtime_error names the path and the cause.
void write_file_atomically(const std::string& path, const std::string& data,
                           const std::string& what);

}  // namespace maze
