#include "common/group_end.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "common/group_note.h"

namespace common {

namespace {

constexpr int look_ms = 10;
constexpr int kill_rounds = 500;  // of 20 ms

// The state and the group of process `pid` from /proc/PID/stat; false when it has none.
bool state_and_group(long pid, char& state, long& group) {
    char path[40];
    std::snprintf(path, sizeof path, "/proc/%ld/stat", pid);
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    char text[512];
    const ssize_t size = ::read(fd, text, sizeof text - 1);
    ::close(fd);
    if (size <= 0) return false;
    text[size] = '\0';
    // After the name's last ')': the state, the parent, the group.
    const char* after = std::strrchr(text, ')');
    long parent = 0;
    return after && std::sscanf(after + 1, " %c %ld %ld", &state, &parent, &group) == 3;
}

}  // namespace

void note_group(std::vector<Group>& groups, const Group* g) {
    std::vector<Group> kept;
    for (const Group& old : groups)
        if ((!g || old.id != g->id) && group_still_there(old.id, old.start)) kept.push_back(old);
    if (g) kept.push_back(*g);
    groups.swap(kept);
}

bool group_runs(const Group& g) {
    if (!group_still_there(g.id, g.start)) return false;
    DIR* proc = ::opendir("/proc");
    if (!proc) return true;
    bool runs = false;
    while (const dirent* e = ::readdir(proc)) {
        char* end = nullptr;
        const long pid = std::strtol(e->d_name, &end, 10);
        char state = 0;
        long group = 0;
        if (pid > 0 && *end == '\0' && state_and_group(pid, state, group) && group == g.id &&
            state != 'Z') {
            runs = true;
            break;
        }
    }
    ::closedir(proc);
    return runs;
}

bool end_groups(std::vector<Group> groups, const std::function<int(int)>& others) {
    // Sends `signal` to the groups that still run (0: none) and to the others; how many of
    // them there are.
    const auto look = [&](int signal, int others_signal) {
        std::vector<Group> left;
        for (const Group& g : groups)
            if (group_runs(g)) {
                if (signal != 0) ::kill(-g.id, signal);
                left.push_back(g);
            }
        groups.swap(left);
        return int(groups.size()) + (others ? others(others_signal) : 0);
    };
    // None left once two looks in a row find none: a process that is starting a program shows
    // no environment for a moment.
    int empty = 0;
    const auto none_left = [&](int signal, int others_signal) {
        empty = look(signal, others_signal) == 0 ? empty + 1 : 0;
        return empty >= 2;
    };
    none_left(SIGTERM, SIGTERM);
    for (int waited = 0; waited < end_grace_ms; waited += look_ms) {
        ::usleep(look_ms * 1000);
        if (none_left(0, SIGTERM)) return true;
    }
    for (int round = 0; round < kill_rounds; ++round) {
        if (none_left(SIGKILL, SIGKILL)) return true;
        ::usleep(20 * 1000);
    }
    return false;
}

}  // namespace common
