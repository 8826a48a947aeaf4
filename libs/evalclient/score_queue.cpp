/*
 * Sends records one at a time. next hands out the front record and marks it in flight, and then
 * exactly one of sent, failed or refused must end that send; each of them throws logic_error when
 * nothing is in flight. After a failure, held_ stops next until retry or push clears it.
 * again_at_once_ keeps a retry that came during a send.
 */
#include "evalclient/score_queue.h"

#include <stdexcept>

namespace evalclient {

namespace {
void check_in_flight(bool in_flight) {
    if (!in_flight) throw std::logic_error("no score record is in flight");
}
}  // namespace

void ScoreQueue::push(ScoreEntry entry) {
    records_.push_back(std::move(entry));
    retry();
}

void ScoreQueue::retry() {
    held_ = false;
    if (in_flight_) again_at_once_ = true;
}

const ScoreEntry* ScoreQueue::next() {
    if (in_flight_ || held_ || records_.empty()) return nullptr;
    in_flight_ = true;
    again_at_once_ = false;
    return &records_.front();
}

void ScoreQueue::sent() {
    check_in_flight(in_flight_);
    records_.pop_front();
    in_flight_ = false;
}

void ScoreQueue::failed() {
    check_in_flight(in_flight_);
    in_flight_ = false;
    // For example, a push during a send sets again_at_once_, so failed leaves held_ false and next
    // returns the same record again at once.
    held_ = !again_at_once_;
}

void ScoreQueue::refused(std::string why, std::string kept_in, bool by_server) {
    check_in_flight(in_flight_);
    set_aside_.push_back({std::move(records_.front().record), std::move(why),
                          std::move(records_.front().username), std::move(kept_in), by_server});
    records_.pop_front();
    in_flight_ = false;
}

}  // namespace evalclient
