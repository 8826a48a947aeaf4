/*
 * Wraps the whole-file read and atomic write of common/file_io.h, rethrowing each
 * common::FileError as the error e.named(what) returns, so messages name the kind of file.
 */
#include "text_file.h"

#include "common/file_io.h"

namespace maze {

std::string read_file(const std::string& path, const std::string& what) {
    try {
        return common::read_whole_file(path);
    } catch (const common::FileError& e) {
        throw e.named(what);
    }
}

void write_file_atomically(const std::string& path, const std::string& data,
                           const std::string& what) {
    try {
        common::write_file_atomically(path, data);
    } catch (const common::FileError& e) {
        throw e.named(what);
    }
}

}  // namespace maze
