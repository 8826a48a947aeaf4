/*
 * Searches a colon-separated PATH value folder by folder. Each non-empty entry is compared through
 * its canonical path, so links or dots naming a passed-over folder still match it. The first
 * folder holding a runnable regular file of that name wins.
 */
#include "common/program_path.h"

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace common {

namespace fs = std::filesystem;

bool is_program(const std::string& file) {
    std::error_code ec;
    return fs::is_regular_file(file, ec) && ::access(file.c_str(), X_OK) == 0;
}

std::string canonical_folder(const std::string& folder) {
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) return {};
    const fs::path canonical = fs::canonical(folder, ec);
    return ec ? std::string() : canonical.string();
}

std::string find_on_path(const std::string& name, const std::string& path_variable,
                         const std::vector<std::string>& passed_over) {
    std::size_t from = 0;
    // Using <= reaches the empty entry after a trailing colon; empty entries are skipped rather
    // than meaning the working folder.
    while (from <= path_variable.size()) {
        std::size_t to = path_variable.find(':', from);
        if (to == std::string::npos) to = path_variable.size();
        const std::string folder = path_variable.substr(from, to - from);
        from = to + 1;
        if (folder.empty()) continue;
        const std::string canonical = canonical_folder(folder);
        if (canonical.empty() ||
            std::find(passed_over.begin(), passed_over.end(), canonical) != passed_over.end())
            continue;
        const std::string file = (fs::path(folder) / name).string();
        if (!is_program(file)) continue;
        std::error_code ec;
        const fs::path absolute = fs::absolute(file, ec);
        // Made absolute against the working folder and normalized lexically, so links are not
        // resolved.
        return (ec ? fs::path(file) : absolute).lexically_normal().string();
    }
    return {};
}

}  // namespace common
