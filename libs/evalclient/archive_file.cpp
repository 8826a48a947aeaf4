#include "evalclient/archive_file.h"

#include <stdexcept>

#include "common/file_io.h"

namespace evalclient {

void save_archive(const std::string& path, const std::string& bytes) {
    try {
        common::write_file_atomically(path, bytes);
    } catch (const common::FileError& e) {
        throw std::runtime_error("cannot write the archive to " + path + ": " + e.cause());
    }
}

}  // namespace evalclient
