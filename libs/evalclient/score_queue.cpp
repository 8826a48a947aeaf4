#include "evalclient/score_queue.h"

#include <stdexcept>

namespace evalclient {

void ScoreQueue::push(std::string record) {
    records_.push_back(std::move(record));
    held_ = false;
    if (in_flight_) pushed_in_flight_ = true;
}

const std::string* ScoreQueue::next() {
    if (in_flight_ || held_ || records_.empty()) return nullptr;
    in_flight_ = true;
    pushed_in_flight_ = false;
    return &records_.front();
}

void ScoreQueue::sent() {
    if (!in_flight_) throw std::logic_error("no score record is in flight");
    records_.pop_front();
    in_flight_ = false;
}

void ScoreQueue::failed() {
    if (!in_flight_) throw std::logic_error("no score record is in flight");
    in_flight_ = false;
    held_ = !pushed_in_flight_;
}

}  // namespace evalclient
