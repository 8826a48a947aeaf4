#pragma once

#include <string>

namespace evalclient {

// Stores a downloaded program archive at `path`, replacing the file as a whole: on failure
// the earlier file stays as it was and std::runtime_error names the path and the cause.
void save_archive(const std::string& path, const std::string& bytes);

}  // namespace evalclient
