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
// What the user can do about that cause for the file at `path` (free space, remount, chattr,
// chmod, ...), as a sentence without its full stop.
std::string file_advice_text(int error_number, const std::string& path);
// Why the file at `path` cannot be written now (an errno value: EROFS, EPERM for an immutable
// or append-only file, EACCES, ENOSPC for a full disk, ...); for a missing file, whether its
// folder takes one. 0 when nothing is seen against it.
int file_refusal(const std::string& path);

// Appends one record to the score file in one piece, creating the file when missing, and
// flushes it to disk: the record counts as saved once this returns. Earlier content is never
// touched, and a failed append leaves none of the record behind. Throws ScoreFileError naming
// the file when it cannot be opened, written or flushed (the record must then not be
// uploaded either).
void append_score_record(const std::string& path, const std::string& record);

}  // namespace evalclient
