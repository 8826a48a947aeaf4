#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

namespace evalclient {

class ScoreOutbox;

// One score record to send, with the user's name it goes out under (the name of the user
// who made it, also when it is sent by a later start of the station).
struct ScoreEntry {
    std::string record;
    std::string username;
    bool in_score_file = true;      // score.txt holds the record
    ScoreOutbox* outbox = nullptr;  // the file that keeps it; nullptr: none
    std::uint64_t outbox_id = 0;    // its number there
    bool operator==(const ScoreEntry& other) const {
        return record == other.record && username == other.username;
    }
};

// The score records still to send, oldest first, sent one at a time. A record that failed
// for a reason that may pass (or because the station's set-up is wrong) stays at the head
// and waits: it is tried again at once when a record came while it was in flight, else at
// the next retry() (the station's timer, a reload) or when a record comes, so that a server
// that does not answer is not asked over and over. A record that the server refused for
// good leaves the queue and is set aside; the next one goes at once.
class ScoreQueue {
public:
    struct SetAside {
        std::string record;
        std::string why;  // the server's answer
        std::string username;
        std::string kept_in;    // where the record is kept when not (only) in score.txt
        bool by_server = true;  // false: the station could not send it as it is
    };

    void push(ScoreEntry entry);

    // The record to send now, marked as in flight; nullptr while one is in flight, while the
    // queue waits after a failure, or when it is empty.
    const ScoreEntry* next();

    void sent();    // the record in flight arrived: it leaves the queue
    void failed();  // the record in flight did not: it stays at the head
    // Refused for good (or not sendable): it leaves the queue, set aside, kept in `kept_in`
    // (empty: score.txt).
    void refused(std::string why, std::string kept_in = {}, bool by_server = true);

    // Lets the queue try again without a new record; while one is in flight, it is tried
    // again at once should it fail.
    void retry();

    bool in_flight() const { return in_flight_; }
    bool waiting() const { return held_ && !records_.empty(); }  // after a failure
    bool empty() const { return records_.empty(); }
    std::size_t size() const { return records_.size(); }
    const std::deque<ScoreEntry>& records() const { return records_; }
    // For noting where each is kept (its outbox, score.txt): never to change what is sent.
    std::deque<ScoreEntry>& records() { return records_; }
    // The records refused for good, in the order they were refused.
    const std::vector<SetAside>& set_aside() const { return set_aside_; }

private:
    std::deque<ScoreEntry> records_;
    std::vector<SetAside> set_aside_;
    bool in_flight_ = false;
    bool held_ = false;
    bool again_at_once_ = false;  // asked for while in flight
};

}  // namespace evalclient
