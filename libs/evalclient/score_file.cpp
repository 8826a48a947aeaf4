/*
 * Turns errno values into the station's cause and advice texts, and appends score records to
 * score.txt so that each lands whole or not at all. A table pairs each errno, or a second errno
 * sharing its row, with a cause and advice, and every lookup falls back to its last row.
 * file_refusal checks whether a path could be written now without writing to it.
 * append_score_record locks the file, writes the whole record and flushes it; on any failure it
 * cuts the file back to the size it had under the lock, then throws ScoreFileError built from the
 * table's texts.
 */
#include "evalclient/score_file.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <iterator>

namespace evalclient {

namespace {
// Each cause with what the user can do about it ("{file}": the file's path).
struct Cause {
    // Two errno values that share one row: ENOSPC and EDQUOT both read as a full disk or an
    // exceeded quota.
    int err, also;
    const char* cause;
    const char* advice;
};
constexpr Cause causes[] = {
    {EACCES, EACCES, "没有写入权限（文件或其所在文件夹只读）",
     "请让运行工作站的用户可以写入它和它所在的文件夹：chmod u+w {file}，或用 chown "
     "把它们交给这个用户"},
    {EPERM, EPERM, "不允许修改（文件可能设了不可改属性，可用 lsattr 查看）",
     "请用 lsattr {file} 查看它的属性；设了不可改（i）或只可追加（a）属性时，用 chattr -i -a "
     "{file} 去掉（需要 root 权限）"},
    {EROFS, EROFS, "所在的文件系统只读",
     "chmod 和 chattr 改不了只读的文件系统：请把它重新挂载为可写（mount -o remount,rw "
     "挂载点，挂载点见 df {file} 的最后一列），或把项目文件夹复制到可写的磁盘上，在那里启动"
     "工作站"},
    {ENOSPC, EDQUOT, "磁盘已满或超出配额",
     "请删去或移走不需要的文件，腾出磁盘空间（df -h 查看剩余空间；超出配额时请管理员提高配额）"},
    {EFBIG, EFBIG, "文件已达到允许的最大大小", "请把 {file} 改名存档，让工作站另建新文件"},
    {EISDIR, EISDIR, "同名的文件夹占着这个位置", "请把占着 {file} 这个位置的文件夹改名或移走"},
    {ENOENT, ENOTDIR, "所在的文件夹不存在", "请确认项目文件夹仍在，并在项目文件夹中启动工作站"},
    {EIO, EIO, "磁盘读写出错",
     "磁盘可能有故障：请检查磁盘（dmesg 中的错误），把项目文件夹复制到别的磁盘上"},
    {0, 0, "操作失败", "请确认项目文件夹可写、磁盘有空间"},
};

// Scans in table order and the first matching row wins; an errno found in no row, such as EINVAL,
// gets the closing {0, 0} row.
const Cause& cause_of(int err) {
    for (const Cause& c : causes)
        if (c.err == err || c.also == err) return c;
    return causes[std::size(causes) - 1];
}
}  // namespace

std::string file_cause_text(int err) {
    return std::string(cause_of(err).cause) + "（" + std::strerror(err) + "）";
}

std::string file_advice_text(int err, const std::string& path) {
    std::string advice = cause_of(err).advice;
    // The search resumes after the inserted path, so a path that itself contains "{file}" is not
    // replaced again.
    for (std::size_t at = advice.find("{file}"); at != std::string::npos;
         at = advice.find("{file}", at + path.size()))
        advice.replace(at, 6, path);
    return advice;
}

int file_refusal(const std::string& path) {
    // O_NONBLOCK keeps a FIFO from blocking the open, and O_NOFOLLOW makes a symlink fail with
    // ELOOP.
    const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    int err = fd < 0 ? errno : 0;
    struct statvfs fs {};
    if (fd >= 0) {
        int flags = 0;
        // An immutable file already fails the open with EPERM; an append-only one opens under
        // O_APPEND, so its flag is read here.
        if (::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0 && (flags & FS_APPEND_FL) != 0)
            err = EPERM;
        else if (::fstatvfs(fd, &fs) == 0 && fs.f_bavail == 0)
            err = ENOSPC;
        ::close(fd);
        return err;
    }
    if (err != ENOENT) return err;
    // Not there: whether its folder takes a new file.
    const std::size_t slash = path.rfind('/');
    // The folder keeps its slash: "a/score.txt" gives "a/", "/score.txt" gives "/", and a bare
    // name gives ".".
    const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash + 1);
    if (::statvfs(folder.c_str(), &fs) != 0) return errno;
    if ((fs.f_flag & ST_RDONLY) != 0) return EROFS;
    if (::access(folder.c_str(), W_OK) != 0) return errno;
    return fs.f_bavail == 0 ? ENOSPC : 0;
}

namespace {
[[noreturn]] void fail_score_file(const std::string& path, int err, const std::string& more = {}) {
    throw ScoreFileError("无法写入成绩文件 " + path + "：" + file_cause_text(err) + more + "。" +
                             file_advice_text(err, path) + "。",
                         err);
}
}  // namespace

void append_score_record(const std::string& path, const std::string& record) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) fail_score_file(path, errno);
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    // One appender at a time, so that cutting back never removes another's record.
    while (::flock(fd, LOCK_EX) != 0) {
        if (errno != EINTR) fail_score_file(path, errno);
    }
    struct stat st {};
    // Taken after the lock, this size is the rollback point, so a record another appender finished
    // first is kept.
    if (::fstat(fd, &st) != 0) fail_score_file(path, errno);
    std::size_t done = 0;
    int err = 0;
    while (done < record.size()) {
        const ssize_t n = ::write(fd, record.data() + done, record.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            err = errno;
            break;
        }
        done += static_cast<std::size_t>(n);
    }
    // Flushed only after every byte is written; only then does the record count as saved.
    if (err == 0 && ::fdatasync(fd) != 0) err = errno;
    if (err != 0) {
        if (::ftruncate(fd, st.st_size) != 0)
            fail_score_file(path, err,
                            "；已写入的一部分也无法删除，请手工删去文件末尾不完整的记录");
        // Even after a successful cut-back the error is thrown, so the caller does not upload a
        // record that was never saved.
        fail_score_file(path, err);
    }
}

}  // namespace evalclient
