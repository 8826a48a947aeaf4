/*
 * Stores a downloaded archive through the atomic file writer and turns its FileError into a
 * runtime_error that names the path and asks for another writable place.
 */
#include "evalclient/archive_file.h"

#include <stdexcept>

#include "common/file_io.h"

namespace evalclient {

void save_archive(const std::string& path, const std::string& bytes) {
    try {
        common::write_file_atomically(path, bytes);
    } catch (const common::FileError& e) {
        throw std::runtime_error("无法把程序包保存到 " + path + "：" + e.reason() +
                                 "。请另选一个可写的位置再下载一次");
    }
}

}  // namespace evalclient
