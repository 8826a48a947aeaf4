/*
 * Reads whole regular files, replaces files through a temporary file and a rename, and appends
 * under an exclusive lock, cutting the file back when a write fails part-way. Each failure is
 * thrown as a FileError, either directly or through fail, which pairs the strerror text with
 * advice chosen by errno. Descriptor closes its descriptor on every way out of a function unless
 * close was already called, so an early throw leaks nothing. write_file_atomically puts the
 * temporary file in the target's own folder, so that rename can replace the target in one step.
 */
#include "common/file_io.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace common {

namespace {

std::string quoted(const std::string& path) { return "\"" + path + "\""; }

std::string with_advice(const std::string& reason, const std::string& advice) {
    return advice.empty() ? reason : reason + " (" + advice + ")";
}

// Errors not listed give empty advice, so the message holds only the strerror text.
std::string advice_for(int err) {
    switch (err) {
        case ENOENT:
            return "check the path";
        case EACCES:
        case EPERM:
            return "check the permissions";
        case ENOSPC:
        case EDQUOT:
        case EFBIG:
            return "make room on the disk";
        default:
            return "";
    }
}

// Callers pass the errno of the failed call itself, saved before close or unlink could overwrite
// it.
[[noreturn]] void fail(const char* action, const std::string& path, int err) {
    throw FileError(action, path, std::strerror(err), advice_for(err));
}

class Descriptor {
public:
    explicit Descriptor(int fd = -1) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }
    // Closes and reports the result.
    int close() {
        // fd_ is reset even when close fails, so the destructor never closes the number a second
        // time.
        const int rc = ::close(fd_);
        fd_ = -1;
        return rc;
    }

private:
    int fd_;
};

// Writes every byte; returns 0 or the errno of the failed write.
int write_all(int fd, std::string_view data) {
    std::size_t done = 0;
    while (done < data.size()) {
        // A short write is not an error: the loop carries on from done until every byte is out.
        const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        done += static_cast<std::size_t>(n);
    }
    return 0;
}

std::string folder_of(const std::string& path) {
    // "log.txt" gives ".", "/log" gives "/", and "a/b/c" gives "a/b".
    const std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

// A link is written through: its target is replaced, the link stays.
std::string resolved_target(const std::string& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
    char buffer[PATH_MAX];
    // A dangling link cannot be resolved, so the link path itself is used and the rename replaces
    // the link.
    if (!::realpath(path.c_str(), buffer)) return path;
    return buffer;
}

}  // namespace

// The base message is built from the arguments before the members move them away, since the base
// is initialised first.
FileError::FileError(std::string action, std::string path, std::string reason, std::string advice,
                     std::string noun)
    : std::runtime_error("cannot " + action + " " + (noun.empty() ? "" : noun + " ") +
                         quoted(path) + ": " + with_advice(reason, advice)),
      action_(std::move(action)),
      path_(std::move(path)),
      reason_(std::move(reason)),
      advice_(std::move(advice)),
      noun_(std::move(noun)) {}

std::string FileError::cause() const { return with_advice(reason_, advice_); }

FileError FileError::named(const std::string& noun) const {
    return FileError(action_, path_, reason_, advice_, noun);
}

InputFile::InputFile(const std::string& path) : path_(path) {
    // O_NONBLOCK keeps open from hanging on a FIFO with no writer; it is cleared again once the
    // file is known to be regular, so reads block as usual.
    fd_ = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd_ < 0) fail("open", path_, errno);
    struct stat st {};
    if (::fstat(fd_, &st) != 0) {
        const int err = errno;
        ::close(fd_);
        fail("open", path_, err);
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(fd_);
        throw FileError("open", path_,
                        S_ISDIR(st.st_mode) ? "it is a folder, not a file"
                                            : "it is a pipe or a device, not a file",
                        "choose a file");
    }
    ::fcntl(fd_, F_SETFL, ::fcntl(fd_, F_GETFL) & ~O_NONBLOCK);
    size_ = static_cast<std::size_t>(st.st_size);
}

InputFile::~InputFile() { ::close(fd_); }

std::size_t InputFile::read(char* buffer, std::size_t size) {
    for (;;) {
        const ssize_t n = ::read(fd_, buffer, size);
        if (n >= 0) return static_cast<std::size_t>(n);
        // EINTR is retried and any other error throws, so for a non-empty buffer a return of 0
        // means end of file.
        if (errno != EINTR) fail("read", path_, errno);
    }
}

std::string read_whole_file(const std::string& path, std::size_t limit) {
    InputFile file(path);
    // The size at open is checked first, so an oversized file fails before anything is read.
    if (file.size() > limit)
        throw FileError("read", path,
                        "the file has " + std::to_string(file.size()) + " bytes, more than the " +
                            std::to_string(limit) + " that are read",
                        "choose another file");
    std::string data;
    data.reserve(file.size());
    char buffer[65536];
    while (const std::size_t n = file.read(buffer, sizeof buffer)) {
        // This catches a file that grew after open: with a limit of 100, 80 bytes at open and 120
        // now, it throws once a chunk pushes data past 100.
        if (data.size() + n > limit)
            throw FileError("read", path, "the file grew past " + std::to_string(limit) + " bytes",
                            "choose another file");
        data.append(buffer, n);
    }
    return data;
}

void write_file_atomically(const std::string& path, std::string_view data,
                           const std::function<void()>& before_replace) {
    // A trailing slash names a folder, so "logs/" is refused before anything is touched.
    if (path.empty() || path.back() == '/')
        throw FileError("write", path, "the path names no file", "name a file");
    const std::string target = resolved_target(path);
    const std::string folder = folder_of(target);

    // A new file gets 0666 narrowed by the umask at open; an existing target keeps its own
    // permission bits.
    mode_t mode = 0666;
    bool existed = false;
    struct stat st {};
    if (::stat(target.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode))
            throw FileError("write", path, "a folder of that name is in the way",
                            "remove or rename the folder");
        // rename needs only write access to the folder, so without this check a read-only target
        // would be replaced.
        if (::access(target.c_str(), W_OK) != 0)
            throw FileError("write", path, "the file is read-only", "check its permissions");
        mode = st.st_mode & 07777;
        existed = true;
    } else if (errno == ENOENT || errno == ENOTDIR) {
        struct stat folder_st {};
        // Only a missing target needs its folder checked; other stat errors fall through and
        // surface at open.
        if (::stat(folder.c_str(), &folder_st) != 0 || !S_ISDIR(folder_st.st_mode))
            throw FileError("write", path, "the folder " + quoted(folder) + " does not exist",
                            "create it first");
    }

    // The pid and the counter keep temporary names apart across processes and threads: the second
    // call in process 42 writing "a/b.json" uses "a/.b.json.tmp-42-1".
    static std::atomic<unsigned> counter{0};
    const std::size_t slash = target.find_last_of('/');
    const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
    const std::string temp = folder + "/." + name + ".tmp-" + std::to_string(::getpid()) + "-" +
                             std::to_string(counter.fetch_add(1));

    // O_EXCL refuses a file already there under that name instead of writing into it.
    Descriptor fd(::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode));
    if (fd.get() < 0) fail("write", path, errno);
    const auto give_up = [&](int err) {
        fd.close();
        ::unlink(temp.c_str());
        fail("write", path, err);
    };
    // fchmod restores the exact bits that the umask may have removed at open.
    if (existed && ::fchmod(fd.get(), mode) != 0) give_up(errno);
    if (const int err = write_all(fd.get(), data)) give_up(err);
    // The data must be on disk before the rename, or a crash could leave the target replaced by an
    // empty or partial file.
    if (::fsync(fd.get()) != 0) give_up(errno);
    // close can report a deferred write error, so its result counts as a failed write too.
    if (fd.close() != 0) {
        const int err = errno;
        ::unlink(temp.c_str());
        fail("write", path, err);
    }
    // before_replace runs only once the data is durable; if it throws, the temporary file goes and
    // the target keeps its content.
    if (before_replace) {
        try {
            before_replace();
        } catch (...) {
            ::unlink(temp.c_str());
            throw;
        }
    }
    // Readers of the target see either the old content or the new, never a mix.
    if (::rename(temp.c_str(), target.c_str()) != 0) {
        const int err = errno;
        ::unlink(temp.c_str());
        fail("write", path, err);
    }
    // The rename is durable once the folder is on disk; file systems that cannot sync a
    // folder have nothing more to do.
    Descriptor dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    // A folder that cannot be opened is skipped; EINVAL and EROFS mean that the file system cannot
    // sync a folder, which is not a failure.
    if (dir.get() >= 0 && ::fsync(dir.get()) != 0 && errno != EINVAL && errno != EROFS)
        throw FileError("write", path,
                        std::string("the new content is in place, but its folder could not be "
                                    "flushed to disk: ") +
                            std::strerror(errno),
                        "check the disk");
}

void append_to_file(const std::string& path, std::string_view data) {
    // O_APPEND puts each write at the current end; 0644 applies only when the file is created.
    Descriptor fd(::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644));
    if (fd.get() < 0) fail("open", path, errno);
    // One appender at a time, so that cutting back never removes another's record.
    while (::flock(fd.get(), LOCK_EX) != 0) {
        if (errno != EINTR) fail("write", path, errno);
    }
    struct stat st {};
    // The size taken under the lock is where the file is cut back to when the write fails.
    if (::fstat(fd.get(), &st) != 0) fail("write", path, errno);
    if (const int err = write_all(fd.get(), data)) {
        // When the cut itself fails, a fragment stays, so the error says so and how to remove it.
        if (::ftruncate(fd.get(), st.st_size) != 0)
            throw FileError("write", path,
                            std::string(std::strerror(err)) +
                                "; the part already written could not be removed either",
                            "remove the last, incomplete line by hand");
        fail("write", path, err);
    }
    // Closing releases the lock; a close error is still reported, since written data may not have
    // been stored.
    if (fd.close() != 0) fail("write", path, errno);
}

}  // namespace common
