#include "data_store.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>
#include <vector>

#include "user_name.h"

namespace fs = std::filesystem;

namespace evalserver {
namespace {

[[noreturn]] void fail(const std::string& what, const fs::path& path, int error) {
    throw std::runtime_error(what + " " + path.string() + ": " + std::strerror(error));
}

void write_all(int fd, const std::string& bytes, const fs::path& path) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            fail("cannot write", path, errno);
        }
        done += static_cast<std::size_t>(n);
    }
}

fs::path make_folder(const fs::path& path) {
    std::error_code ec;
    fs::create_directories(path, ec);
    if (ec || !fs::is_directory(path))
        throw std::runtime_error("cannot create the folder " + path.string() + ": " +
                                 (ec ? ec.message() : "a file of that name is in the way"));
    return path;
}

}  // namespace

DataStore::DataStore(const fs::path& data_dir)
    : archives_(make_folder(data_dir / "archives")), scores_(make_folder(data_dir / "scores")) {}

fs::path DataStore::user_file(const fs::path& dir, const std::string& user,
                              const char* suffix) const {
    const std::string problem = user_name_problem(user);
    if (!problem.empty()) throw InvalidUserName(problem);
    fs::path path = dir / (user + suffix);
    // The name checks above keep the file in its folder; make sure of it.
    if (path.parent_path() != dir) throw InvalidUserName("the user name leaves the data folder");
    return path;
}

fs::path DataStore::archive_path(const std::string& user) const {
    return user_file(archives_, user, ".zip");
}

fs::path DataStore::score_path(const std::string& user) const {
    return user_file(scores_, user, ".txt");
}

bool DataStore::has_archive(const std::string& user) const {
    const fs::path path = archive_path(user);
    std::lock_guard<std::mutex> lock(mutex_);
    std::error_code ec;
    return fs::is_regular_file(path, ec);
}

std::optional<std::string> DataStore::read_archive(const std::string& user) const {
    const fs::path path = archive_path(user);
    std::lock_guard<std::mutex> lock(mutex_);
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT) return std::nullopt;
        fail("cannot open", path, errno);
    }
    std::string bytes;
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n == 0) break;
        if (n < 0) {
            if (errno == EINTR) continue;
            const int error = errno;
            ::close(fd);
            fail("cannot read", path, error);
        }
        bytes.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return bytes;
}

void DataStore::write_archive(const std::string& user, const std::string& bytes) {
    const fs::path path = archive_path(user);
    std::lock_guard<std::mutex> lock(mutex_);
    // Written beside the archive under a name no archive has, then renamed over it.
    const std::string pattern = (archives_ / ".upload-XXXXXX").string();
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    int fd = ::mkstemp(name.data());
    if (fd < 0) fail("cannot create a file in", archives_, errno);
    const fs::path temp = name.data();
    try {
        write_all(fd, bytes, temp);
        if (::fsync(fd) != 0) fail("cannot write", temp, errno);
        const int closed = ::close(fd);
        fd = -1;
        if (closed != 0) fail("cannot write", temp, errno);
        if (::rename(temp.c_str(), path.c_str()) != 0) fail("cannot store", path, errno);
    } catch (...) {
        if (fd >= 0) ::close(fd);
        ::unlink(temp.c_str());
        throw;
    }
}

void DataStore::append_score(const std::string& user, const std::string& record) {
    const fs::path path = score_path(user);
    std::lock_guard<std::mutex> lock(mutex_);
    const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) fail("cannot open", path, errno);
    try {
        write_all(fd, record, path);
    } catch (...) {
        ::close(fd);
        throw;
    }
    if (::close(fd) != 0) fail("cannot write", path, errno);
}

}  // namespace evalserver
