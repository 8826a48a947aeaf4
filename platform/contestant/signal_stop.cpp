/*
 * Runs the action last given to set_end_action on a detached thread that waits for the blocked end
 * signals, then ends the process. The mutex keeps a replacement of the action from racing its
 * call.
 */
#include "signal_stop.h"

#include <pthread.h>
#include <csignal>
#include <cstdlib>
#include <mutex>
#include <thread>

#include "common/stop_signals.h"

namespace contestant {

namespace {

std::mutex action_mutex;
std::function<void()> end_action;

}  // namespace

void catch_end_signals() {
    const sigset_t set = common::block_stop_signals();
    std::thread([set] {
        int sig = 0;
        sigwait(&set, &sig);
        {
            std::lock_guard<std::mutex> lock(action_mutex);
            if (end_action) end_action();
        }
        // _Exit skips destructors and atexit handlers, so other threads' state cannot delay the
        // end.
        std::_Exit(128 + sig);
    }).detach();
}

void set_end_action(std::function<void()> action) {
    std::lock_guard<std::mutex> lock(action_mutex);
    end_action = std::move(action);
}

}  // namespace contestant
