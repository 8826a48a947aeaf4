#pragma once

// One station per simulator port: a station holds a lock on the port of its simulator
// (GAZEBO_MASTER_URI) while it runs, so that a second one on the same port refuses to start
// instead of sharing the first one's simulator. The lock is a file in the temp folder, locked
// with flock and holding the station's process id and project folder; the lock of a process
// that has ended is free again, whatever the file still says.

#include <QString>

#include <optional>

namespace station {

// Who holds a port's lock, as its file says (pid 0 and an empty folder when it says nothing).
struct LockHolder {
    qint64 pid = 0;
    QString project_folder;
};

class SimulatorLock {
public:
    SimulatorLock() = default;
    ~SimulatorLock();
    SimulatorLock(const SimulatorLock&) = delete;
    SimulatorLock& operator=(const SimulatorLock&) = delete;

    // Claims `port` for this process, in `folder` (the temp folder when empty). Returns the
    // other holder when another process holds it. Throws std::runtime_error when the lock file
    // cannot be opened.
    std::optional<LockHolder> claim(int port, const QString& project_folder,
                                    const QString& folder = QString());

private:
    int fd = -1;
};

// The lock file of `port` in `folder`.
QString lock_file(const QString& folder, int port);

// Why the station does not start while `holder` runs on the simulator at `uri` (port `port`),
// and what to do.
QString refusal_text(const QString& uri, int port, const LockHolder& holder);

// Claims the port of GAZEBO_MASTER_URI for the station in the working directory. Returns the
// text to show when it must not start (another station holds the port, or the address is not
// valid); the lock is held by `lock`.
std::optional<QString> claim_simulator_port(SimulatorLock& lock);

}  // namespace station
