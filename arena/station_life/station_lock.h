#pragma once

// One station per project folder, per simulator port and per DDS domain: while it runs, a
// station holds the lock of its project folder (a file in the folder itself, so that stations
// on every machine that shares the folder see it), that of its simulator's port
// (GAZEBO_MASTER_URI) and that of its DDS domain (ROS_DOMAIN_ID), so that a second one
// refuses to start instead of sharing the first one's score queue, its simulator or its
// robot. The port and domain locks are files in the machine's lock folder (lock_file.h).
// Each lock file holds the station's process id with its start time (so that a later process
// with the same id is not taken for it) and its project folder, the folder's also the
// machine's name.

#include <QString>
#include <QStringList>

#include <optional>
#include <string>
#include <vector>

#include "station_life/lock_file.h"

namespace station {

// Who holds a lock, as its file says (pid 0 and an empty folder when it says nothing, or
// names a process of this machine that has ended).
struct LockHolder {
    qint64 pid = 0;
    QString project_folder;
    QString host;  // empty: this machine (or not said)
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
    enum Shared { port, domain, folder } shared = port;
    LockHolder holder;
};

// A lock that could not be used: said in the station's words, and in English for standard
// error.
struct LockTrouble {
    QString text;
    std::string english;
    LockConflict::Shared lock = LockConflict::port;  // which lock
};

// The folder of the stations' lock files: ARENA_TEST_ONLY_LOCK_DIR where tests set it, else
// the machine's lock folder.
QString lock_folder();
QString port_lock_file(const QString& folder, int port);
QString domain_lock_file(const QString& folder, int domain);
QString folder_lock_file(const QString& project_folder);

class StationLock {
public:
    // Claims the project folder, and the port and the domain of `place` in the lock folder
    // `folder`, for this process. Returns what other processes hold (and then holds none), or
    // nothing when it holds every lock that it could use; a lock file that cannot be used is
    // in unusable() and the others are held all the same.
    std::vector<LockConflict> claim(const StationPlace& place, const QString& project_folder,
                                    const QString& folder);
    const std::vector<LockTrouble>& unusable() const { return troubles; }
    // Whether this process holds the port's lock, and what its file said when this process
    // took it over (empty when it was new).
    bool holds_port() const { return port_lock.held(); }
    const std::string& port_taken_over() const { return port_lock.taken_over(); }
    // Removes the lock files, as far as this user may, and lets go.
    void release();

private:
    LockFile folder_lock{LockFile::Kind::record};
    LockFile port_lock;
    LockFile domain_lock;
    std::vector<LockTrouble> troubles;
};

// Where a second station can run beside the one at `place`: a simulator port and a DDS domain
// that no station holds (the port also one that nothing listens on) and, where base_server is
// the address of a stand-in server of this machine (stand_in_server.h), a port for a copy's own
// stand-in.
struct FreePlace {
    int port = 0;
    int domain = 0;
    int stand_in_port = 0;  // 0: base_server stays as it is
    QString copy_folder;    // a folder for a copy of the project folder, not there yet
};

// The next free port and domain after those of `place`, by the lock files of the lock folder
// `folder` and the ports of this machine, and a copy's folder beside `project_folder`; `base`
// is the base_server of the settings ("" when unknown).
FreePlace free_place(const StationPlace& place, const QString& folder,
                     const QString& project_folder, const QString& base);

// Why the station at `place` (in the working directory) does not start, and what to do: the
// whole command that starts a station beside it at `free` (in a copy of the folder where the
// folder is shared).
QString refusal_text(const StationPlace& place, const std::vector<LockConflict>& conflicts,
                     const FreePlace& free);

// The place from GAZEBO_MASTER_URI (as the simulator reads it) and ROS_DOMAIN_ID (as the ROS 2
// node reads it); throws std::invalid_argument, saying which value is wrong, when either is not
// one that they would take.
StationPlace station_place();

// What the start of a station found.
struct StationClaim {
    std::optional<QString> refusal;    // the station must not start: why, and what to do
    std::optional<QString> unusable;   // locks that could not be used: the station starts
    std::optional<QString> port_held;  // another program holds the simulator's port
    std::vector<std::string> english;  // the same for standard error, one line each
};

// Claims the place of the station in the working directory; the locks are held by `lock`.
StationClaim claim_station(StationLock& lock);

// What to show when locks cannot be taken: the station runs without them.
QString lock_unusable_text(const std::vector<LockTrouble>& troubles);

}  // namespace station
