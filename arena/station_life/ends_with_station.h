#pragma once

// Programs that end with the station, however the station ends (its close, a crash, SIGKILL,
// the out-of-memory killer). Each runs in a process group of its own, noted with the
// station's sentinel (the program station_sentinel beside the station's own), which ends the
// groups once the station is gone, and with them every process of this user that carries the
// station's mark in its environment: what the programs started, also in a session of its own.
// A program also gets SIGKILL when the thread that started it ends, for when no sentinel runs.
// A sentinel that ends or stops before the station, or stops taking notes, is said and
// replaced; the new one gets the groups that still exist before it runs.

#include <QProcessEnvironment>

#include <functional>
#include <string>

#include "common/group_note.h"
#include "station_life/station_mark.h"

class QProcess;

namespace station {

// The mark's value for this station (its variable: station_mark.h), "PID-START", START the
// station's start time in clock ticks after boot. The first call puts it in the station's own
// environment, in place of one that the station inherited: make it at start-up, before any
// other thread runs.
const std::string& station_mark();

// The station's environment without its mark: for a program that stays when the station ends
// (the code editor).
QProcessEnvironment unmarked_environment();

// Sets up `process` so: call before its start, after every other child modifier (a watch's
// own error output), which runs first. A process with an environment of its own gets the mark
// in it. The sentinel is started when needed; one that cannot be started is said on standard
// error, once.
void end_with_station(QProcess& process);

// A note that the sentinel does not take within this time is said, and the sentinel replaced.
inline constexpr int sentinel_note_timeout_s = 5;
// At most so many sentinels are started in place of ended ones within the window; then the next
// one waits until the window has room.
inline constexpr int sentinel_replacements = 10;
inline constexpr int sentinel_replacement_window_s = 10;

// A sentinel that ended or stopped before the station, or took no note in time (the station
// ends those two). A replacement that waited for room is told again once it has started
// (`after_pause`).
struct SentinelEnd {
    long pid = 0;
    int status = -1;      // its wait status (stopped: WIFSTOPPED); -1 when unknown
    bool silent = false;  // it took no note within the time limit
    bool after_pause = false;
    int paused_s = 0;     // none started: the replacements have reached their rate
    long new_pid = 0;     // the one that took over; 0 when none could be started
    int groups = 0;       // the groups handed over
    std::string why_not;  // why none could be started
};
// `tell` hears of each such end, on a thread of the sentinel's watch (empty: nobody); it is
// not called any more once this returns.
void on_sentinel_end(std::function<void(const SentinelEnd&)> tell);

}  // namespace station
