#pragma once

// The score records not yet sent, kept in a file beside score.txt so that they outlive the
// station: an append-only log. A record is appended when it is saved, before score.txt gets
// it; notes that it is in score.txt, that it was sent, or that it was set aside follow it.
// Every entry carries its length and checksums, so that a crash can leave a torn last entry
// and nothing else. A station holds a lock on the file for as long as it uses it, writes it
// only while it is a plain file of one name, and never removes it: once nothing in it
// waits, it is cut back to its first line (a station's own file goes, while its name is
// still that of the file held). What the station promises of it: docs/contest-day.md, "Score
// records and the outbox".
//
// The text: a first line "score records not yet sent, format 3", then entries, each a line
// "L B H" (the body's length L, the CRC-32 of the body B and that of the text "L B" H, each
// in 8 lower-case hex digits) and the L bytes of the body and a line feed. A body is
// "record N\nin score.txt F S\nuser U\n", the U bytes of the user's name, a line feed and
// the record (N counts on by one from the file's first record; F is 1 when score.txt holds
// it; S is the size of score.txt before the record was written to it, where to look for it),
// or a note "sent N", "set aside N" or "in score.txt N". What follows the last whole entry,
// when it is one entry's bytes, cut off or with zeros where pages were not written yet (runs
// that start at the entry or a 512-byte boundary of the file and end at one or at the end:
// all that a crash leaves), is a torn entry; anything else that does not fit is damage.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "evalclient/score_queue.h"

namespace evalclient {

inline constexpr const char* score_outbox_file = "score_unsent.txt";
// The most of the file that is read: a longer file is set aside whole.
inline constexpr std::size_t score_outbox_read_limit = std::size_t(64) << 20;

enum class OutboxState : char { waiting, gone };  // gone: sent or set aside
enum class OutboxNote { sent, set_aside, in_score_file };

// What became of a record, as its notes say.
struct OutboxMark {
    bool in_score_file = true;
    OutboxState state = OutboxState::waiting;
};

struct OutboxRecord : OutboxMark {
    ScoreEntry entry;
    std::uint64_t score_size = 0;  // score.txt's size before the record went there
    OutboxRecord(ScoreEntry e = {}, bool in_score = true, OutboxState s = OutboxState::waiting,
                 std::uint64_t size = 0)
        : OutboxMark{in_score, s}, entry(std::move(e)), score_size(size) {}
    bool operator==(const OutboxRecord& o) const {
        return entry == o.entry && in_score_file == o.in_score_file && state == o.state &&
               score_size == o.score_size;
    }
};

// A log of `records` (those gone noted as set aside), numbered from 1.
std::string encode_score_outbox(const std::vector<OutboxRecord>& records);

// What a text holds: the records read (numbered from `first` in order) up to the first entry
// that does not fit; `error` says where and what that is unless it is a torn last entry.
// `whole`: the length of the whole entries (0: not even the first line).
struct OutboxContent {
    std::vector<OutboxRecord> records;
    std::uint64_t first = 1;
    std::string error;
    std::size_t whole = 0;
};
OutboxContent decode_score_outbox(std::string_view text);

// The files that stations kept for themselves beside `path`, where no other station sent
// from ("PATH.station-XXXXXX").
std::vector<std::string> score_outbox_own_files(const std::string& path);

// Whether the score file at `path` holds `record` at or after `from` (from its start when it
// is shorter now) and before `to`, more often than the `others` copies there that are other
// records' own.
bool score_file_holds(const std::string& path, const std::string& record, std::uint64_t from,
                      std::uint64_t to, std::size_t others);

// One log file, used by one station at a time.
class ScoreOutbox {
public:
    explicit ScoreOutbox(std::string path);
    ~ScoreOutbox();
    ScoreOutbox(const ScoreOutbox&) = delete;
    ScoreOutbox& operator=(const ScoreOutbox&) = delete;

    // A log of this station's own beside `path`, where no other station sends from; nullptr
    // when none can be made (`why`).
    static std::unique_ptr<ScoreOutbox> make_own(const std::string& path, std::string& why,
                                                 int* cause = nullptr);

    struct Held {
        OutboxRecord record;
        std::uint64_t id = 0;    // its number, for note()
        std::size_t others = 0;  // score.txt lacking it: copies of its bytes that other
                                 // records put there at or after its score_size
    };
    // What a start found. A file that cannot be trusted (anything wrong but a torn last
    // entry, or another name of it: a hard link) is never written nor sent from: it is
    // renamed aside (to `moved_to`, "PATH.broken-YYYYmmdd-HHMMSS-INODE") with every byte.
    // Where the station cannot note that a record went, or another station uses the file
    // (why_unwritable() says why), nothing of it is sent: `records` is then what it holds,
    // for the message.
    struct Opened {
        std::vector<Held> records;  // in the file's order: those waiting, and those gone
                                    // that score.txt lacks
        std::string problem;        // what could not be read (the station's words)
        std::string moved_to;
        bool linked = false;  // it had another name
        bool taken = false;   // another station uses it
    };
    Opened open();

    // Whether records can be added and noted; why not.
    bool writable() const { return unwritable_.empty(); }
    const std::string& why_unwritable() const { return unwritable_; }
    int unwritable_cause() const { return unwritable_cause_; }  // the errno behind it
    const std::string& path() const { return path_; }

    // Appends a record (not in score.txt yet, whose size was `score_size`) and flushes it to
    // disk; returns its number. A file that is not there is made. Throws ScoreFileError
    // naming the file and the cause (with taken() when another station may have the file
    // now: it was made meanwhile, or this one lost its name).
    std::uint64_t add(const ScoreEntry& entry, std::uint64_t score_size);
    bool taken() const { return taken_; }
    // Whether notes can still be added (not made immutable meanwhile, say); once not, the
    // file counts as unwritable.
    bool can_note();
    // Appends a note and flushes it. Throws ScoreFileError. Once nothing waits, the file is
    // cut back to its first line (a station's own file goes).
    void note(std::uint64_t number, OutboxNote what);

private:
    void append(const std::string& body);
    std::string set_aside(const std::string& why);
    void nothing_waits();
    std::string path_;
    int fd_ = -1;
    std::uint64_t end_ = 0;
    bool taken_ = false;
    std::string unwritable_;
    int unwritable_cause_ = 0;
    void unwritable(std::string why, int cause);
    std::uint64_t first_ = 1;        // the number of marks_[0]
    std::vector<OutboxMark> marks_;  // by number - first_
    std::size_t live_ = 0;           // records not both gone and in score.txt
};

// The window's notice of what a start found in the outbox `file` (a part it could not read,
// a file it cannot change or that another station uses, `why_unwritable`); `own` is where
// this station keeps its records instead (empty: nowhere). Empty when there is nothing to say.
std::string score_outbox_open_text(const ScoreOutbox::Opened& opened, const std::string& file,
                                   const std::string& why_unwritable, const std::string& own);

// The window's notice that this station keeps its records in `own`, as another station uses
// `file`.
std::string score_outbox_own_text(const std::string& file, const std::string& own);

// The window's notice of a write to the outbox `file` that failed (`why`, for the cause `err`),
// while `only_in_score_file` records are in score.txt alone.
std::string score_outbox_write_failure_text(const std::string& why, int err,
                                            const std::string& file,
                                            std::size_t only_in_score_file);

}  // namespace evalclient
