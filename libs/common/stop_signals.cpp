/*
 * Builds the set SIGINT, SIGTERM, SIGHUP; blocking it lets one thread take these signals with
 * sigwait.
 */
#include "common/stop_signals.h"

#include <pthread.h>

namespace common {

sigset_t stop_signals() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGHUP);
    return set;
}

sigset_t block_stop_signals() {
    const sigset_t set = stop_signals();
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
    return set;
}

}  // namespace common
