#pragma once

// Lock files that one process holds at a time, in one folder that every user of the machine
// shares. The lock is a flock on the file that stands at the path: the holder removes the file
// before it lets go, and a claimer that has locked a file no longer at the path tries again,
// so a removal never lets two processes hold one name. The lock of a process that has ended
// is free, whatever its file still says; no child program inherits it (close-on-exec).

#include <chrono>
#include <optional>
#include <string>

namespace station {

// The folder of the machine's lock files, the same for every user and environment (TMPDIR
// plays no part): /run/lock where it is a sticky folder that every user may write in, else
// /tmp.
std::string machine_lock_folder();

class LockFile {
public:
    LockFile() = default;
    ~LockFile() { release(); }
    LockFile(const LockFile&) = delete;
    LockFile& operator=(const LockFile&) = delete;

    // Claims the lock file `path` (made when missing, readable and writable by every user, so
    // that another user's process takes it over once this one has ended) and writes `text`
    // into it. Returns nothing when this object holds it now, else what the holder's file
    // says (waiting up to `wait_for_text` for a holder that has not written yet; empty when it
    // says nothing). Throws std::runtime_error, naming the file and what to do, when the file
    // cannot be used (not a plain file, not readable, a link, a folder that is not there).
    std::optional<std::string> claim(
        const std::string& path, const std::string& text,
        std::chrono::milliseconds wait_for_text = std::chrono::milliseconds(1000));

    // Removes the file (where this user may: another user's file in a sticky folder stays)
    // and lets go of the lock.
    void release();

    bool held() const { return fd_ >= 0; }

private:
    int fd_ = -1;
    std::string path_;
};

}  // namespace station
