#pragma once

// The score records not yet sent, kept in a file of the project folder beside score.txt so
// that they outlive the station. The file is a journal: a record is appended when it is
// queued, and its state is changed in place, one byte, when it went; so sending one record
// costs the same whatever the queue's length. The file goes once nothing in it waits.
//
// The text: a first line "score records not yet sent, format 2", then per record, oldest
// first, a line "user N", the N bytes of the user's name and a line feed, a line "record M",
// the M bytes of the record and a line feed, a line "in score.txt Y" (1 when score.txt holds
// the record, else 0) and a line "state S": "-" waiting, "+" done (sent, or set aside while
// score.txt holds it), "!" set aside and kept here because score.txt does not hold it.
// Files of format 1 (records without the last two lines, all waiting, in score.txt) and
// files whose line ends became CR LF are read too.

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "evalclient/score_queue.h"

namespace evalclient {

inline constexpr const char* score_outbox_file = "score_unsent.txt";
// The most of the file that is read: a longer file is set aside whole.
inline constexpr std::size_t score_outbox_read_limit = std::size_t(64) << 20;

enum class OutboxState : char { waiting = '-', done = '+', kept = '!' };

struct OutboxRecord {
    ScoreEntry entry;
    bool in_score_file = true;
    OutboxState state = OutboxState::waiting;
    bool operator==(const OutboxRecord& o) const {
        return entry == o.entry && in_score_file == o.in_score_file && state == o.state;
    }
};

std::string encode_score_outbox(const std::vector<OutboxRecord>& records);

// The records of an outbox text. `error` says where and what the first thing is that does
// not fit the form; `records` holds the whole records before it and those that follow the
// damage (from the next line "user N" that starts a whole record). `state_at` holds the
// offset of each record's state byte when the text is in the written form (`in_place`),
// so that states can be changed where they are.
struct OutboxContent {
    std::vector<OutboxRecord> records;
    std::vector<std::uint64_t> state_at;
    bool in_place = true;  // format 2 as written, LF line ends
    std::string error;     // empty when the whole text was read
};
OutboxContent decode_score_outbox(const std::string& text);

// The outbox file of one station.
class ScoreOutbox {
public:
    explicit ScoreOutbox(std::string path);
    ~ScoreOutbox();
    ScoreOutbox(const ScoreOutbox&) = delete;
    ScoreOutbox& operator=(const ScoreOutbox&) = delete;

    struct Held {
        OutboxRecord record;
        std::uint64_t id = 0;  // for note()
    };
    // What a start found. A file that cannot be read whole is never written over: it is
    // renamed aside (to `moved_to`, "PATH.broken-YYYYmmdd-HHMMSS"), and the whole records
    // read before the fault are carried into a new file. Where the station cannot note that
    // a record went (`unwritable` says why: the file itself cannot be changed, or it could
    // not be renamed aside), nothing of the file may be sent: `waiting` is then what it holds,
    // for the message, and this run keeps its queue in memory only.
    struct Opened {
        std::vector<Held> waiting;  // oldest first
        std::vector<Held> kept;     // set aside, not in score.txt
        std::string problem;        // what could not be read (the station's words)
        std::string moved_to;
        std::string unwritable;
        std::size_t stale_removed = 0;  // pieces of writes cut off by a crash, cleared up
    };
    Opened open();

    // Whether records can be added and their state noted; why not.
    bool writable() const { return unwritable_.empty(); }
    const std::string& why_unwritable() const { return unwritable_; }
    const std::string& path() const { return path_; }

    // Appends a waiting record and flushes it to disk; returns its id. Throws ScoreFileError
    // naming the file and the cause; the file then holds none of it.
    std::uint64_t add(const OutboxRecord& record);
    // Whether the state of a record in the file can still be changed (a byte written over
    // itself); once it cannot, the file counts as unwritable, and why_unwritable() says why.
    bool can_note(std::uint64_t id);
    // Changes a record's state in place and flushes it. Throws ScoreFileError. Once nothing
    // waits or is kept, the file is removed.
    void note(std::uint64_t id, OutboxState state);

private:
    void create();
    void done_with_file();
    std::string path_;
    int fd_ = -1;
    std::string unwritable_;
    std::size_t live_ = 0;                                   // records waiting or kept
    std::unordered_map<std::uint64_t, OutboxState> states_;  // of those, by id
};

// The window's notice of what a start found in the outbox `file` (a part it could not read, a
// file it cannot change, `why_unwritable`); empty when there is nothing to say.
std::string score_outbox_open_text(const ScoreOutbox::Opened& opened, const std::string& file,
                                   const std::string& why_unwritable);

// The window's notice of a write to the outbox that failed (`why`).
std::string score_outbox_write_failure_text(const std::string& why);

}  // namespace evalclient
