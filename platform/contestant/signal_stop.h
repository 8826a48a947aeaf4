#pragma once

// Stops the robot when the program is asked to end (SIGINT, SIGTERM, SIGHUP), so that it is
// not left driving on its last velocity command. (SIGKILL, as "pkill -9", cannot be caught.)

#include <functional>

namespace contestant {

// Blocks the three signals in the calling thread and every thread started after it (call it
// first in main), and waits for them on a thread of its own: on one, runs the action set
// last and ends the process with 128 + the signal's number.
void catch_end_signals();
void set_end_action(std::function<void()> action);

}  // namespace contestant
