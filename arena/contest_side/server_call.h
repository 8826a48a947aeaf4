#pragma once

// One call to the evaluation server at a time, run on a thread of its own so that the GUI
// thread keeps turning; its end is handed back on the GUI thread.

#include <QObject>

#include <atomic>
#include <functional>
#include <thread>

#include "evalclient/archive_calls.h"

namespace station {

class ServerCall : public QObject {
public:
    using Work = std::function<evalclient::Reply(const evalclient::CallOptions&)>;
    using Done = std::function<void(const evalclient::Reply&)>;

    ServerCall() = default;
    ~ServerCall() override;  // ends a running call at once and waits for its thread
    ServerCall(const ServerCall&) = delete;
    ServerCall& operator=(const ServerCall&) = delete;

    bool running() const { return running_; }

    // Runs `work` with `options` (their cancel flag is this object's) on a new thread and
    // then `done` with its reply on this object's thread. Returns false, and runs nothing,
    // while the previous call still runs.
    bool start(Work work, evalclient::CallOptions options, Done done);

private:
    std::thread thread_;
    std::atomic<bool> cancel_{false};
    bool running_ = false;
};

}  // namespace station
