#pragma once

// Programs that end with the station, however the station ends (its close, a crash, SIGKILL,
// the out-of-memory killer). Each runs in a process group of its own, noted with the
// station's sentinel (the program station_sentinel beside the station's own), which ends the
// groups once the station is gone, and with them every process of this user that carries the
// station's mark in its environment: what the programs started, also in a session of its own.
// A program also gets SIGKILL when the thread that started it ends, for when no sentinel runs.
// A sentinel that ends before the station is said and replaced at once; the new one gets the
// groups that still exist.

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

// A sentinel that ended before the station.
struct SentinelEnd {
    long pid = 0;
    int status = -1;      // its wait status; -1 when unknown
    long new_pid = 0;     // the one that took over; 0 when none could be started
    int groups = 0;       // the groups handed over
    std::string why_not;  // why none could be started
};
// `tell` hears of each such end, on a thread of the sentinel's watch (empty: nobody); it is
// not called any more once this returns.
void on_sentinel_end(std::function<void(const SentinelEnd&)> tell);

}  // namespace station
