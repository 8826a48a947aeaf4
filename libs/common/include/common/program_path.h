#pragma once

// Finding a program on PATH, the way the station and the project's own programs agree on.

#include <string>
#include <vector>

namespace common {

// True when `file` is a regular file that this process may run.
bool is_program(const std::string& file);

// The canonical path of `folder`, or "" when it is no folder.
std::string canonical_folder(const std::string& folder);

// The first program `name` in the folders of `path_variable` (a PATH value), made absolute,
// passing over the folders whose canonical paths are in `passed_over`; "" when there is none.
std::string find_on_path(const std::string& name, const std::string& path_variable,
                         const std::vector<std::string>& passed_over = {});

}  // namespace common
