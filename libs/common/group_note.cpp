/*
 * Reads a process's start time from /proc/PID/stat and writes group notes, using only fixed
 * buffers and hand-written number formatting, so nothing here allocates. group_still_there pairs
 * that start time with a kill on the negative group number to tell a live group from a number the
 * system has given to a later one.
 */
#include "common/group_note.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <initializer_list>

namespace common {

namespace {
// Writes `value` in decimal at `at`, at most `room` characters; returns the count, 0 when
// it does not fit.
std::size_t put_number(char* at, std::size_t room, unsigned long long value) {
    char digits[24];
    std::size_t n = 0;
    // Digits come out lowest first and are copied back reversed: 407 is held as 7, 0, 4 and
    // written as "407".
    do {
        digits[n++] = char('0' + value % 10);
        value /= 10;
    } while (value != 0);
    if (n > room) return 0;
    for (std::size_t i = 0; i < n; ++i) at[i] = digits[n - 1 - i];
    return n;
}
}  // namespace

unsigned long long process_start_time(pid_t pid) {
    char path[40] = "/proc/";
    std::size_t n = 6;
    const std::size_t digits = put_number(path + n, sizeof path - n - 6, (unsigned long long)pid);
    // pid <= 0 is refused here, after formatting, so the huge unsigned form of a negative pid
    // never becomes a path.
    if (digits == 0 || pid <= 0) return 0;
    n += digits;
    for (const char c : {'/', 's', 't', 'a', 't', '\0'}) path[n++] = c;
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return 0;
    char text[1024];
    std::size_t size = 0;
    for (;;) {
        const ssize_t got = ::read(fd, text + size, sizeof text - 1 - size);
        if (got <= 0) break;
        size += std::size_t(got);
        if (size == sizeof text - 1) break;
    }
    ::close(fd);
    // The program name (field 2) ends at the last ')'; the start time is field 22.
    std::size_t at = size;
    // The last ')' is taken because the program name may itself contain ')' or spaces.
    for (std::size_t i = 0; i < size; ++i)
        if (text[i] == ')') at = i;
    if (at == size) return 0;
    int field = 2;
    for (++at; at < size && field < 22; ++at)
        if (text[at] == ' ') ++field;
    unsigned long long start = 0;
    bool any = false;
    for (; at < size && text[at] >= '0' && text[at] <= '9'; ++at, any = true)
        start = start * 10 + unsigned(text[at] - '0');
    return any ? start : 0;
}

bool group_still_there(pid_t group, unsigned long long start) {
    const unsigned long long now = process_start_time(group);
    // A different readable start time means a later leader holds the number; an unreadable one, a
    // leader that has ended, still lets the group count while members remain.
    if (now != 0 && now != start) return false;
    // group > 1 keeps kill away from every process (-1) and from this program's own group (0);
    // signal 0 only tests.
    return group > 1 && ::kill(-group, 0) == 0;
}

std::size_t group_note(char* buffer, std::size_t size, pid_t group, unsigned long long start) {
    std::size_t n = put_number(buffer, size, (unsigned long long)group);
    if (n == 0 || n + 1 >= size) return 0;
    buffer[n++] = ' ';
    // One place is kept for the line break: group 1234 with start 5678 writes "1234 5678\n", 10
    // bytes, filling a 10-byte buffer exactly with no terminator.
    const std::size_t more = put_number(buffer + n, size - n - 1, start);
    if (more == 0) return 0;
    n += more;
    buffer[n++] = '\n';
    return n;
}

}  // namespace common
