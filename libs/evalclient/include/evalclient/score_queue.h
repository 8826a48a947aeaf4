#pragma once

#include <cstddef>
#include <deque>
#include <string>
#include <vector>

namespace evalclient {

// The score records still to send, oldest first, sent one at a time. A record that failed
// for a reason that may pass stays at the head and is tried again with the next record: at
// once when one came while it was in flight, else when one comes (or at release()), so that
// a server that does not answer is not asked over and over. A record that the server refused
// for good leaves the queue and is set aside; the next one goes at once.
class ScoreQueue {
public:
    struct SetAside {
        std::string record;
        std::string why;  // the server's answer
    };

    void push(std::string record);

    // The record to send now, marked as in flight; nullptr while one is in flight, while the
    // queue waits after a failure, or when it is empty.
    const std::string* next();

    void sent();                    // the record in flight arrived: it leaves the queue
    void failed();                  // the record in flight did not: it stays at the head
    void refused(std::string why);  // refused for good: it leaves the queue, set aside

    // Lets the queue try again without a new record (at the close).
    void release() { held_ = false; }

    bool in_flight() const { return in_flight_; }
    bool empty() const { return records_.empty(); }
    std::size_t size() const { return records_.size(); }
    const std::deque<std::string>& records() const { return records_; }
    // The records refused for good, in the order they were refused.
    const std::vector<SetAside>& set_aside() const { return set_aside_; }

private:
    std::deque<std::string> records_;
    std::vector<SetAside> set_aside_;
    bool in_flight_ = false;
    bool held_ = false;
    bool pushed_in_flight_ = false;
};

}  // namespace evalclient
