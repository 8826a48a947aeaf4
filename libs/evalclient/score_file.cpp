#include "evalclient/score_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace evalclient {

std::string file_cause_text(int err) {
    std::string cause;
    switch (err) {
        case EACCES:
            cause = "没有写入权限（文件或其所在文件夹只读）";
            break;
        case EPERM:
            cause = "不允许修改（文件可能设了不可改属性，可用 lsattr 查看）";
            break;
        case EROFS:
            cause = "所在的文件系统只读";
            break;
        case ENOSPC:
        case EDQUOT:
            cause = "磁盘已满或超出配额";
            break;
        case EFBIG:
            cause = "文件已达到允许的最大大小";
            break;
        case EISDIR:
            cause = "同名的文件夹占着这个位置";
            break;
        case ENOENT:
        case ENOTDIR:
            cause = "所在的文件夹不存在";
            break;
        case EIO:
            cause = "磁盘读写出错";
            break;
        default:
            cause = "操作失败";
    }
    return cause + "（" + std::strerror(err) + "）";
}

namespace {
[[noreturn]] void fail_score_file(const std::string& path, int err, const std::string& more = {}) {
    throw ScoreFileError("无法写入成绩文件 " + path + "：" + file_cause_text(err) + more +
                             "。请确认项目文件夹可写、磁盘有空间。",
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
    if (err == 0 && ::fdatasync(fd) != 0) err = errno;
    if (err != 0) {
        if (::ftruncate(fd, st.st_size) != 0)
            fail_score_file(path, err,
                            "；已写入的一部分也无法删除，请手工删去文件末尾不完整的记录");
        fail_score_file(path, err);
    }
}

}  // namespace evalclient
