#pragma once

// The score records not yet sent, kept in a file of the project folder beside score.txt so
// that they outlive the station. The file is plain text: a first line
// "score records not yet sent, format 1", then per record, oldest first, a line "user N", the
// N bytes of the user's name and a line feed, a line "record M", the M bytes of the record
// and a line feed. It is written whole and atomically at every change of the queue and
// removed once nothing waits.

#include <deque>
#include <string>

#include "evalclient/score_queue.h"

namespace evalclient {

inline constexpr const char* score_outbox_file = "score_unsent.txt";

std::string encode_score_outbox(const std::deque<ScoreEntry>& entries);

// The records of an outbox text. At the first thing that does not fit the form, `entries`
// holds the whole records before it and `error` says where and what.
struct OutboxContent {
    std::deque<ScoreEntry> entries;
    std::string error;  // empty when the whole text was read
};
OutboxContent decode_score_outbox(const std::string& text);

// What a start found in the outbox file. A file that cannot be read whole is never written
// over: it is renamed aside (to `moved_to`, "PATH.broken-YYYYmmdd-HHMMSS"), and the records
// read before the fault are sent. When even the rename fails, `writable` is false: the file
// stays as it is, its records are not sent (they would come again at every start), and this
// run of the station keeps its queue in memory only.
struct OutboxLoad {
    std::deque<ScoreEntry> entries;
    std::string problem;  // empty when the file was missing or read whole
    std::string moved_to;
    bool writable = true;
};
OutboxLoad load_score_outbox(const std::string& path);

// Writes the records to the file atomically, or removes it when there are none. Throws
// std::runtime_error naming the file and the cause; the earlier file then stays as it was.
void save_score_outbox(const std::string& path, const std::deque<ScoreEntry>& entries);

}  // namespace evalclient
