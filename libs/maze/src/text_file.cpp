#include "text_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <stdexcept>

namespace maze {

namespace {

std::string quoted(const std::string& path) { return "\"" + path + "\""; }

class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return fd_; }
    int release() {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }

private:
    int fd_;
};

std::string open_advice(int err) {
    switch (err) {
        case ENOENT:
            return " (check the path)";
        case EACCES:
            return " (check the file's permissions)";
        default:
            return "";
    }
}

}  // namespace

std::string read_file(const std::string& path, const std::string& what) {
    FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0) {
        const int err = errno;
        throw std::runtime_error("cannot open " + what + " " + quoted(path) + ": " +
                                 std::strerror(err) + open_advice(err));
    }
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0)
        throw std::runtime_error("cannot open " + what + " " + quoted(path) + ": " +
                                 std::strerror(errno));
    if (S_ISDIR(st.st_mode))
        throw std::runtime_error("cannot open " + what + " " + quoted(path) +
                                 ": it is a folder, not a file (choose a file)");
    std::string data;
    char buf[65536];
    for (;;) {
        const ssize_t n = ::read(fd.get(), buf, sizeof buf);
        if (n == 0) break;
        if (n < 0) {
            if (errno == EINTR) continue;
            throw std::runtime_error("cannot read " + what + " " + quoted(path) + ": " +
                                     std::strerror(errno));
        }
        data.append(buf, static_cast<std::size_t>(n));
    }
    return data;
}

void write_file_atomically(const std::string& path, const std::string& data,
                           const std::string& what) {
    namespace fs = std::filesystem;
    const fs::path target(path);
    if (path.empty() || target.filename().empty())
        throw std::runtime_error("cannot write " + what + " " + quoted(path) +
                                 ": the path names no file");
    fs::path folder = target.parent_path();
    if (folder.empty()) folder = ".";

    static std::atomic<unsigned> counter{0};
    const fs::path temp =
        folder / ("." + target.filename().string() + ".tmp-" + std::to_string(::getpid()) + "-" +
                  std::to_string(counter.fetch_add(1)));
    const std::string fail = "cannot write " + what + " " + quoted(path) + ": ";

    FileDescriptor fd(::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
    if (fd.get() < 0) {
        const int err = errno;
        if (err == ENOENT || err == ENOTDIR)
            throw std::runtime_error(fail + "folder " + quoted(folder.string()) +
                                     " does not exist (create it first)");
        throw std::runtime_error(fail + std::strerror(err) +
                                 (err == EACCES ? " (check the folder's permissions)" : ""));
    }
    const auto give_up = [&](const std::string& cause) {
        ::close(fd.release());
        ::unlink(temp.c_str());
        throw std::runtime_error(fail + cause);
    };
    std::size_t done = 0;
    while (done < data.size()) {
        const ssize_t n = ::write(fd.get(), data.data() + done, data.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            give_up(std::strerror(errno));
        }
        done += static_cast<std::size_t>(n);
    }
    if (::fsync(fd.get()) != 0) give_up(std::strerror(errno));
    if (::close(fd.release()) != 0) {
        const int err = errno;
        ::unlink(temp.c_str());
        throw std::runtime_error(fail + std::strerror(err));
    }
    if (::rename(temp.c_str(), path.c_str()) != 0) {
        const int err = errno;
        ::unlink(temp.c_str());
        if (err == EISDIR) throw std::runtime_error(fail + "it is a folder, not a file");
        throw std::runtime_error(fail + std::strerror(err));
    }
}

}  // namespace maze
