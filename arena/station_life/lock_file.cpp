#include "station_life/lock_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <thread>
#include <utility>

namespace station {

namespace {

// Never through a link; a FIFO placed at the path does not block the open.
constexpr int kOpenFlags = O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY;

[[noreturn]] void fail(LockFileError::Kind kind, const std::string& path, int error) {
    throw LockFileError(kind, path, error);
}

std::string english(const LockFileError& e) {
    std::string because = e.cause.empty() ? std::string() : ": " + e.cause;
    if (e.owner >= 0) {
        char owner[64];
        std::snprintf(owner, sizeof owner, " (owned by user id %ld, mode %04o)", e.owner, e.mode);
        because += owner;
    }
    switch (e.kind) {
        case LockFileError::cannot_open:
            return "cannot open the lock file " + e.path + because +
                   "; remove it, or let its owner remove it";
        case LockFileError::cannot_make:
            return "cannot make the lock file " + e.path + because +
                   "; the folder must be there and let every user make files in it";
        case LockFileError::cannot_lock:
            return "cannot lock " + e.path + because +
                   "; the file system must support locks (on NFS: the lock service)";
        case LockFileError::not_plain:
            return e.path + " is not a plain file: remove it";
        case LockFileError::linked:
            return e.path + " has other names (a hard link), which a lock would write: remove it";
        case LockFileError::always_replaced:
            break;
    }
    return "cannot claim the lock file " + e.path + ": it is removed and made again all the time";
}

// The lock on the whole file, without waiting: 0, or the error.
int try_lock(int fd, LockFile::Kind kind) {
    for (;;) {
        int done;
        if (kind == LockFile::Kind::flock) {
            done = ::flock(fd, LOCK_EX | LOCK_NB);
        } else {
            struct flock whole {};
            whole.l_type = F_WRLCK;
            whole.l_whence = SEEK_SET;
            done = ::fcntl(fd, F_OFD_SETLK, &whole);
        }
        if (done == 0) return 0;
        if (errno != EINTR) return errno;
    }
}

bool same_file(int fd, const std::string& path) {
    struct stat open_one, at_path;
    return ::fstat(fd, &open_one) == 0 && ::lstat(path.c_str(), &at_path) == 0 &&
           open_one.st_dev == at_path.st_dev && open_one.st_ino == at_path.st_ino;
}

std::string read_text(int fd) {
    char buf[4096];
    const ssize_t n = ::pread(fd, buf, sizeof buf, 0);
    return n > 0 ? std::string(buf, size_t(n)) : std::string();
}

void write_text(int fd, const std::string& text) {
    if (::ftruncate(fd, 0) != 0) return;
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::pwrite(fd, text.data() + done, text.size() - done, off_t(done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        done += size_t(n);
    }
}

// Opens the file at `path`, making it only where nothing is (so never opening another
// user's file with O_CREAT, which a sticky folder may refuse). -1 when it was made by
// someone else between the two tries. `writable` says whether the file is open for writing.
int open_lock_file(const std::string& path, bool& writable) {
    writable = true;
    int fd = ::open(path.c_str(), O_RDWR | kOpenFlags);
    if (fd < 0 && errno == EACCES) {
        // Another user's file that we may not write: its lock works all the same.
        writable = false;
        fd = ::open(path.c_str(), O_RDONLY | kOpenFlags);
    }
    if (fd >= 0 || errno != ENOENT) {
        if (fd < 0) fail(LockFileError::cannot_open, path, errno);
        return fd;
    }
    writable = true;
    fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | kOpenFlags, 0666);
    if (fd < 0 && errno == EEXIST) return -1;
    if (fd < 0) fail(LockFileError::cannot_make, path, errno);
    // Whatever the umask: another user's process takes the file over once we have ended.
    ::fchmod(fd, 0666);
    return fd;
}

}  // namespace

LockFileError::LockFileError(Kind kind_, std::string path_, int error)
    : std::runtime_error(std::string()), kind(kind_), path(std::move(path_)) {
    if (error) cause = std::strerror(error);
    struct stat st;
    if (::lstat(path.c_str(), &st) == 0 && st.st_uid != ::geteuid()) {
        owner = long(st.st_uid);
        mode = unsigned(st.st_mode & 07777);
    }
    english_ = english(*this);
}

std::string machine_lock_folder() {
    struct stat st;
    if (::stat("/run/lock", &st) == 0 && S_ISDIR(st.st_mode) && (st.st_mode & S_ISVTX) &&
        (st.st_mode & S_IWOTH))
        return "/run/lock";
    return "/tmp";
}

std::optional<std::string> LockFile::claim(const std::string& path, const std::string& text,
                                           std::chrono::milliseconds wait_for_text) {
    release();
    for (int attempt = 0; attempt < 100; ++attempt) {
        bool writable = true;
        const int fd = open_lock_file(path, writable);
        if (fd < 0) continue;
        struct stat st;
        if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
            ::close(fd);
            fail(LockFileError::not_plain, path, 0);
        }
        // Removed since it was opened: the lock is that of a new file.
        if (st.st_nlink == 0) {
            ::close(fd);
            continue;
        }
        // Another name of the file would be written through this one: the file is never
        // taken, but a holder of it is still seen.
        const bool linked = st.st_nlink > 1;
        // A record lock for writing needs a file open for writing.
        if (kind_ == Kind::record && !writable) {
            ::close(fd);
            fail(LockFileError::cannot_open, path, EACCES);
        }
        const int error = try_lock(fd, kind_);
        // A file that another machine removed meanwhile (NFS): the lock is that of a new file.
        if (error == ESTALE || error == ENOENT) {
            ::close(fd);
            continue;
        }
        if (error != 0) {
            if (error != EWOULDBLOCK && error != EAGAIN && error != EACCES) {
                ::close(fd);
                fail(LockFileError::cannot_lock, path, error);
            }
            // Held: the holder writes its text right after it has the lock.
            std::string said = read_text(fd);
            const auto until = std::chrono::steady_clock::now() + wait_for_text;
            while (said.empty() && std::chrono::steady_clock::now() < until) {
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
                said = read_text(fd);
            }
            ::close(fd);
            return said;
        }
        if (linked) {
            ::close(fd);
            fail(LockFileError::linked, path, 0);
        }
        // Removed by its holder while we waited for it: the lock is that of a new file.
        if (!same_file(fd, path)) {
            ::close(fd);
            continue;
        }
        taken_over_ = read_text(fd);
        if (writable) write_text(fd, text);
        fd_ = fd;
        path_ = path;
        return std::nullopt;
    }
    throw LockFileError(LockFileError::always_replaced, path, 0);
}

void LockFile::release() {
    if (fd_ < 0) return;
    // Removed while still locked: whoever opened it meanwhile finds it gone and tries again.
    // In a sticky folder another user's file cannot be removed; it is taken over next time.
    if (same_file(fd_, path_)) ::unlink(path_.c_str());
    ::close(fd_);
    fd_ = -1;
    path_.clear();
    taken_over_.clear();
}

}  // namespace station
