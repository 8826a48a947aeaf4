#include "evalclient/score_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace evalclient {

void append_score_record(const std::string& path, const std::string& record) {
    auto fail = [&](const char* what, int error) {
        throw std::runtime_error(std::string("cannot ") + what + " the score file " + path + ": " +
                                 std::strerror(error) +
                                 "; check that its folder can be written and the disk has room");
    };
    std::FILE* file = std::fopen(path.c_str(), "ab");
    if (!file) fail("open", errno);
    const std::size_t written = std::fwrite(record.data(), 1, record.size(), file);
    const int write_error = errno;
    const bool flushed = std::fflush(file) == 0;
    const int flush_error = errno;
    const bool closed = std::fclose(file) == 0;
    if (written != record.size()) fail("write", write_error);
    if (!flushed) fail("write", flush_error);
    if (!closed) fail("write", errno);
}

}  // namespace evalclient
