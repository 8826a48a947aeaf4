// station_sentinel: started by the station, with a socket as its standard input on which each
// program that the station starts notes its process group as it starts (common/group_note.h).
// When the socket ends, the station is gone, however it ended: the sentinel then ends every
// group noted that still exists, with whatever the programs started in it (SIGTERM, then
// SIGKILL to what is left after a grace), and exits. A group number that the system has
// given to a later group meanwhile is left alone.

#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "common/group_note.h"

namespace {

constexpr int grace_ms = 2000;

struct Group {
    pid_t id = 0;
    unsigned long long start = 0;
};

// The group noted still exists and is the one noted.
bool still_there(const Group& g) {
    const unsigned long long start = common::process_start_time(g.id);
    if (start != 0 && start != g.start) return false;  // the number went to a later leader
    return ::kill(-g.id, 0) == 0;
}

void take_note(const std::string& line, std::vector<Group>& groups) {
    Group g;
    if (std::sscanf(line.c_str(), "%d %llu", &g.id, &g.start) != 2 || g.id <= 1) {
        std::fprintf(stderr, "station_sentinel: a note that it cannot read: \"%s\"\n",
                     line.c_str());
        return;
    }
    // The groups that have ended since are dropped.
    std::vector<Group> kept;
    for (const Group& old : groups)
        if (old.id != g.id && still_there(old)) kept.push_back(old);
    kept.push_back(g);
    groups.swap(kept);
}

void end_groups(const std::vector<Group>& groups) {
    std::vector<Group> left;
    for (const Group& g : groups) {
        if (!still_there(g)) continue;
        ::kill(-g.id, SIGTERM);
        left.push_back(g);
    }
    for (int waited = 0; !left.empty() && waited < grace_ms; waited += 50) {
        ::usleep(50 * 1000);
        std::vector<Group> still;
        for (const Group& g : left)
            if (still_there(g)) still.push_back(g);
        left.swap(still);
    }
    for (const Group& g : left) ::kill(-g.id, SIGKILL);
}

}  // namespace

int main() {
    std::signal(SIGPIPE, SIG_IGN);
    std::vector<Group> groups;
    std::string pending;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;  // the station is gone
        pending.append(buffer, std::size_t(n));
        for (std::size_t end; (end = pending.find('\n')) != std::string::npos;) {
            take_note(pending.substr(0, end), groups);
            pending.erase(0, end + 1);
        }
    }
    end_groups(groups);
    return 0;
}
