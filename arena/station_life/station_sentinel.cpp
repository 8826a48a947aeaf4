// station_sentinel MARK: started by the station, with a socket as its standard input on which
// each program that the station starts notes its process group as it starts, and the station
// notes them again (common/group_note.h). When the socket ends, the station is gone, however
// it ended: the sentinel then ends every group noted that still exists, with whatever the
// programs started in it, and every process of this user whose environment holds the
// station's mark (ARENA_STATION_MARK=MARK, which every program that the station starts
// inherits, also one that has left its group or session): SIGTERM, then SIGKILL to what is
// left after a grace (common/group_end.h), scanning again until none is left, not even one
// that is still ending. A group number that the system has
// given to a later group meanwhile is left alone; so are the sentinel itself and the station.

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "common/group_end.h"
#include "common/group_note.h"
#include "station_life/station_mark.h"

namespace {

using common::Group;

void take_note(const std::string& line, std::vector<Group>& groups) {
    Group g;
    if (std::sscanf(line.c_str(), "%d %llu", &g.id, &g.start) != 2 || g.id <= 1) {
        std::fprintf(stderr, "station_sentinel: a note that it cannot read: \"%s\"\n",
                     line.c_str());
        return;
    }
    common::note_group(groups, &g);
}

// The processes that carry the station's mark.
class Marked {
public:
    explicit Marked(const std::string& mark)
        : entry(std::string(station::station_mark_variable) + '=' + mark) {
        unsigned long long start = 0;
        if (std::sscanf(mark.c_str(), "%d-%llu", &station, &start) != 2) station = 0;
        if (station > 0 && common::process_start_time(station) != start) station = 0;
    }

    Marked(const Marked&) = delete;
    Marked& operator=(const Marked&) = delete;
    ~Marked() {
        for (int handle : killed) ::close(handle);
    }

    // Sends `signal` to each marked process, but not again to one in `signalled` (where given,
    // which gets the others); the number of them, with those killed before that have not ended
    // yet (their marks may be gone already).
    int signal_all(int signal, std::set<long>* signalled = nullptr) {
        if (entry.back() == '=') return 0;  // no mark given
        int found = dying();
        DIR* proc = ::opendir("/proc");
        if (!proc) return found;
        while (const dirent* e = ::readdir(proc)) {
            char* end = nullptr;
            const long pid = std::strtol(e->d_name, &end, 10);
            if (pid <= 1 || *end != '\0' || pid == ::getpid() || pid == station) continue;
            // Held first: a number given to another process meanwhile gets no signal.
            const int handle = int(::syscall(SYS_pidfd_open, pid_t(pid), 0));
            if (carries(pid)) {
                ++found;
                if (!signalled || signalled->insert(pid).second) {
                    if (handle < 0) {
                        ::kill(pid_t(pid), signal);
                    } else if (::syscall(SYS_pidfd_send_signal, handle, signal, nullptr, 0) == 0 &&
                               signal == SIGKILL) {
                        killed.push_back(handle);
                        continue;
                    }
                }
            }
            if (handle >= 0) ::close(handle);
        }
        ::closedir(proc);
        return found;
    }

private:
    // The processes killed that have not ended yet.
    int dying() {
        std::vector<int> left;
        for (int handle : killed) {
            pollfd ended{handle, POLLIN, 0};
            if (::poll(&ended, 1, 0) == 0)
                left.push_back(handle);
            else
                ::close(handle);
        }
        killed.swap(left);
        return int(killed.size());
    }

    bool carries(long pid) const {
        char path[64];
        std::snprintf(path, sizeof path, "/proc/%ld", pid);
        struct stat st;
        if (::stat(path, &st) != 0 || st.st_uid != ::getuid()) return false;
        std::strncat(path, "/environ", sizeof path - std::strlen(path) - 1);
        const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
        if (fd < 0) return false;
        std::string text;
        char buffer[8192];
        for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) != 0;) {
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) break;
            text.append(buffer, std::size_t(n));
        }
        ::close(fd);
        for (std::size_t at = 0; at < text.size();) {
            const std::size_t end = text.find('\0', at);
            const std::size_t size = (end == std::string::npos ? text.size() : end) - at;
            if (size == entry.size() && text.compare(at, size, entry) == 0) return true;
            if (end == std::string::npos) break;
            at = end + 1;
        }
        return false;
    }

    std::string entry;
    pid_t station = 0;
    std::vector<int> killed;  // their process handles
};

}  // namespace

int main(int argc, char** argv) {
    std::signal(SIGPIPE, SIG_IGN);
    // When the station goes, the system sends a stopped sentinel SIGHUP, then SIGCONT: it goes
    // on to its work.
    std::signal(SIGHUP, SIG_IGN);
    Marked marked(argc > 1 ? argv[1] : "");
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
    std::set<long> signalled;
    const bool none_left = common::end_groups(groups, [&](int signal) {
        return marked.signal_all(signal, signal == SIGTERM ? &signalled : nullptr);
    });
    if (!none_left)
        std::fprintf(stderr,
                     "station_sentinel: some programs of the station still run after SIGKILL; "
                     "look for them with ps and end them\n");
    return 0;
}
