#pragma once

// The note of a process group that the station's sentinel keeps: one line "GROUP START\n",
// START the start time of the group's leader (clock ticks after boot, from /proc/PID/stat),
// which tells the group noted from a later one that the system has given the same number.
// Both functions are safe in a child between fork and exec: no allocation, no locks.

#include <sys/types.h>

#include <cstddef>

namespace common {

// The start time of process `pid`; 0 when it cannot be read (no such process).
unsigned long long process_start_time(pid_t pid);

// The group noted as `group` and `start` still has processes, and its number has not gone to a
// later leader (a leader that has ended leaves the group to its members).
bool group_still_there(pid_t group, unsigned long long start);

// Writes the note of `group` into `buffer`; returns its length, 0 when it does not fit.
std::size_t group_note(char* buffer, std::size_t size, pid_t group, unsigned long long start);

}  // namespace common
