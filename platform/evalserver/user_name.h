#pragma once

#include <string>

namespace evalserver {

// A user name names files in the data folder, so it must stay one plain file name:
// not empty, at most 128 bytes, no "/" or "\", no control characters, not "." or "..".
// Returns an empty text when the name is valid, otherwise what is wrong with it.
std::string user_name_problem(const std::string& name);

}  // namespace evalserver
