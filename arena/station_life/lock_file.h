#pragma once

// Lock files that one process holds at a time. The lock is a flock, or a whole-file record
// lock of the open file (fcntl F_OFD_SETLK, which a shared NFS folder passes on to its
// server as it does for every machine that mounts it), on the file that stands at the path:
// the holder removes the file before it lets go, and a claimer that has locked a file no
// longer at the path (or one that the server no longer knows) tries again, so a removal never
// lets two processes hold one name. The lock of a process that has ended is free, whatever
// its file still says (on NFS the server frees that of a machine that crashed once its lease
// runs out); no child program inherits it (close-on-exec).

#include <chrono>
#include <optional>
#include <stdexcept>
#include <string>

namespace station {

// A lock file that cannot be used. what() says it in English, with what to do; the parts are
// there for a text in other words.
class LockFileError : public std::runtime_error {
public:
    enum Kind {
        cannot_open,     // not opened (a link, a folder, no right to read it)
        cannot_make,     // missing and not made (no folder, no right to make files in it)
        cannot_lock,     // opened, but the lock was refused (a file system without locks)
        not_plain,       // a FIFO, a device
        linked,          // a file with other names (a hard link): never written
        always_replaced  // removed and made again at every try
    };
    LockFileError(Kind kind, std::string path, int error);
    const char* what() const noexcept override { return english_.c_str(); }
    Kind kind;
    std::string path;
    std::string cause;  // the system's error text; empty where there is none
    long owner = -1;    // the user id of the file's owner where it is another user's, else -1
    unsigned mode = 0;  // and the file's mode

private:
    std::string english_;
};

// The folder of the machine's lock files, the same for every user and environment (TMPDIR
// plays no part): /run/lock where it is a sticky folder that every user may write in, else
// /tmp.
std::string machine_lock_folder();

class LockFile {
public:
    enum class Kind { flock, record };
    explicit LockFile(Kind kind = Kind::flock) : kind_(kind) {}
    ~LockFile() { release(); }
    LockFile(const LockFile&) = delete;
    LockFile& operator=(const LockFile&) = delete;

    // Claims the lock file `path` (made when missing, readable and writable by every user, so
    // that another user's process takes it over once this one has ended) and writes `text`
    // into it. Returns nothing when this object holds it now, else what the holder's file
    // says (waiting up to `wait_for_text` for a holder that has not written yet; empty when it
    // says nothing). Throws LockFileError when the file cannot be used (not a plain file, not
    // readable, a link, symbolic or hard, a folder that is not there, a file system that
    // refuses the lock).
    std::optional<std::string> claim(
        const std::string& path, const std::string& text,
        std::chrono::milliseconds wait_for_text = std::chrono::milliseconds(1000));

    // Removes the file while the path still names it (where this user may: another user's
    // file in a sticky folder stays) and lets go of the lock.
    void release();

    bool held() const { return fd_ >= 0; }
    // What the file said when this object took it (a holder that has ended; empty for a new
    // file).
    const std::string& taken_over() const { return taken_over_; }

private:
    Kind kind_;
    int fd_ = -1;
    std::string taken_over_;
    std::string path_;
};

}  // namespace station
