#pragma once

#include <string>

namespace evalclient {

// Appends one record to the score file in one piece, creating the file when missing; earlier
// content is never touched, and a failed append leaves none of the record behind. Throws
// std::runtime_error naming the file when it cannot be opened or written (the record must
// then not be uploaded either).
void append_score_record(const std::string& path, const std::string& record);

}  // namespace evalclient
