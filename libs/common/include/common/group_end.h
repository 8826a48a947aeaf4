#pragma once

// Ending the process groups of the station's programs, as the sentinel does once the station
// is gone and the station does when it stops a contestant's program: SIGTERM, then SIGKILL to
// what is left after a grace, looking again until none is left.

#include <sys/types.h>

#include <functional>
#include <vector>

namespace common {

// A process group as noted (common/group_note.h): its number and its leader's start time.
struct Group {
    pid_t id = 0;
    unsigned long long start = 0;
};

inline constexpr int end_grace_ms = 2000;

// Notes `g` in `groups`: the groups that have ended since are dropped, and `g` noted before is
// kept once, last. With no `g`, only the ended ones go.
void note_group(std::vector<Group>& groups, const Group* g = nullptr);

// A program of `g` still runs: a zombie does not count (it has ended, only its parent has not
// taken its status), nor a later group that the system has given the number to.
bool group_runs(const Group& g);

// Ends `groups`, and the processes that `others` reaches: `others(signal)` sends `signal` to
// them (SIGTERM only to those that have had none yet) and returns how many it found. A process
// that they start during the grace gets its SIGTERM at the next look. True when none is left;
// false when some still run after SIGKILL (for about 10 s).
bool end_groups(std::vector<Group> groups, const std::function<int(int signal)>& others = {});

}  // namespace common
