#include "evalclient/score_file.h"

#include <stdexcept>

#include "common/file_io.h"

namespace evalclient {

void append_score_record(const std::string& path, const std::string& record) {
    try {
        common::append_to_file(path, record);
    } catch (const common::FileError& e) {
        throw std::runtime_error("cannot " + e.action() + " the score file " + path + ": " +
                                 e.reason() +
                                 "; check that its folder can be written and the disk has room");
    }
}

}  // namespace evalclient
