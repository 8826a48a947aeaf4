/*
 * Runs one piece of work on a worker thread and hands its reply back by a queued call on this
 * object's thread. That call clears running_ before done sees the reply. The destructor raises the
 * shared cancel flag and joins.
 */
#include "contest_side/server_call.h"

#include <exception>

namespace station {

ServerCall::~ServerCall() {
    cancel_ = true;
    if (thread_.joinable()) thread_.join();
}

bool ServerCall::start(Work work, evalclient::CallOptions options, Done done) {
    if (running_) return false;
    // The old thread has already queued its reply, so this join does not wait long.
    if (thread_.joinable()) thread_.join();  // has handed over its reply already
    running_ = true;
    options.cancel = &cancel_;
    thread_ = std::thread([this, work = std::move(work), options, done = std::move(done)] {
        evalclient::Reply reply;
        try {
            reply = work(options);
        } catch (const std::exception& e) {
            // A throw becomes a local failure carrying its message, so done still runs.
            reply.failure = evalclient::Failure::local;
            reply.error = e.what();
        }
        QMetaObject::invokeMethod(
            this,
            [this, reply = std::move(reply), done] {
                running_ = false;
                done(reply);
            },
            Qt::QueuedConnection);
    });
    return true;
}

}  // namespace station
