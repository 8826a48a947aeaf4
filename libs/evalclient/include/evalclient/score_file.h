#pragma once

#include <stdexcept>
#include <string>

namespace evalclient {

// A file of the score records that cannot be read or written: what() says, in the station's
// words, which file and why.
class ScoreFileError : public std::runtime_error {
public:
    ScoreFileError(const std::string& text, int error_number)
        : std::runtime_error(text), error_number_(error_number) {}
    int error_number() const { return error_number_; }

private:
    int error_number_;
};

// Why a file operation failed (an errno value), in the station's words, with the system's
// text in parentheses.
std::string file_cause_text(int error_number);

// Appends one record to the score file in one piece, creating the file when missing, and
// flushes it to disk: the record counts as saved once this returns. Earlier content is never
// touched, and a failed append leaves none of the record behind. Throws ScoreFileError naming
// the file when it cannot be opened, written or flushed (the record must then not be
// uploaded either).
void append_score_record(const std::string& path, const std::string& record);

}  // namespace evalclient
