#pragma once

// The signals that end our programs: SIGINT, SIGTERM and SIGHUP.

#include <csignal>

namespace common {

sigset_t stop_signals();
// Blocks them in the calling thread, and so in every thread it starts after, for a sigwait.
sigset_t block_stop_signals();

}  // namespace common
