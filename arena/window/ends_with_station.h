#pragma once

// Programs that end with the station, however the station ends (its close, a crash, SIGKILL,
// the out-of-memory killer). Each runs in a process group of its own, noted with the
// station's sentinel (the program station_sentinel beside the station's own), which ends the
// groups, and so what the programs started in them, once the station is gone. A program also
// gets SIGKILL when the thread that started it ends, for when no sentinel runs.

class QProcess;

namespace station {

// Sets up `process` so: call before its start, after every other child modifier (a watch's
// own error output), which runs first. The sentinel is started when needed; one that cannot
// be started is said on standard error, once.
void end_with_station(QProcess& process);

}  // namespace station
