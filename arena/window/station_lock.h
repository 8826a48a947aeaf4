#pragma once

// One station per simulator port and per DDS domain: while it runs, a station holds the lock
// of its simulator's port (GAZEBO_MASTER_URI) and that of its DDS domain (ROS_DOMAIN_ID), so
// that a second one refuses to start instead of sharing the first one's simulator or hearing
// its robot. The locks are files in the machine's lock folder (lock_file.h) that hold the
// station's process id and project folder.

#include <QString>

#include <optional>
#include <vector>

#include "window/lock_file.h"

namespace station {

// Who holds a lock, as its file says (pid 0 and an empty folder when it says nothing, or
// names a process that has ended).
struct LockHolder {
    qint64 pid = 0;
    QString project_folder;
};

// Where a station runs: its simulator's address and its DDS domain.
struct StationPlace {
    QString uri;  // GAZEBO_MASTER_URI as given (the default when unset)
    int port = 11345;
    QString domain_variable;  // ROS_DOMAIN_ID as given, empty when unset
    int domain = 0;
};

// What a running station shares with this one.
struct LockConflict {
    enum Shared { port, domain } shared = port;
    LockHolder holder;
};

// The folder of the stations' lock files: ARENA_TEST_ONLY_LOCK_DIR where tests set it, else
// the machine's lock folder.
QString lock_folder();
QString port_lock_file(const QString& folder, int port);
QString domain_lock_file(const QString& folder, int domain);

class StationLock {
public:
    // Claims the port and the domain of `place` for this process, in `folder`. Returns what
    // other processes hold (and then holds neither), or nothing when it holds both. Throws
    // std::runtime_error when a lock file cannot be used.
    std::vector<LockConflict> claim(const StationPlace& place, const QString& project_folder,
                                    const QString& folder);
    // Removes the lock files, as far as this user may, and lets go.
    void release();

private:
    LockFile port_lock;
    LockFile domain_lock;
};

// Why the station at `place` does not start, and what to do.
QString refusal_text(const StationPlace& place, const std::vector<LockConflict>& conflicts);

// The place from GAZEBO_MASTER_URI (as the simulator reads it) and ROS_DOMAIN_ID (as the ROS 2
// node reads it); throws std::invalid_argument, saying which value is wrong, when either is not
// one that they would take.
StationPlace station_place();

// Claims the place of the station in the working directory. Returns the text to show when it
// must not start (another station holds its port or its domain, or a variable is wrong); the
// locks are held by `lock`. Throws std::runtime_error when the lock folder cannot be used.
std::optional<QString> claim_station(StationLock& lock);

// What to show when the locks cannot be taken (`why`): the station runs without them.
QString lock_unusable_text(const QString& why);

}  // namespace station
