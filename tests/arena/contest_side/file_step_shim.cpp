// Loaded with LD_PRELOAD into a program under test: the writes, flushes, renames, removals and
// cuts of files in the folder SHIM_DIR are counted; with SHIM_KILL_AT=N the program gets
// SIGKILL just before the N-th, with SHIM_LOG=FILE each is noted there ("write PATH",
// "sync PATH", "rename PATH", "unlink PATH", "cut PATH").
#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

std::atomic<long> steps{0};

std::string fd_path(int fd) {
    char link[64], target[4096];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t n = ::readlink(link, target, sizeof target - 1);
    return n > 0 ? std::string(target, static_cast<std::size_t>(n)) : std::string();
}

// A step on `path`: noted when it counts, and the kill comes when it is the one.
void step(const char* what, const std::string& path) {
    const char* dir = std::getenv("SHIM_DIR");
    if (!dir || path.compare(0, std::strlen(dir), dir) != 0) return;
    const long n = ++steps;
    if (const char* log = std::getenv("SHIM_LOG")) {
        const std::string line = std::string(what) + " " + path + "\n";
        const int fd =
            static_cast<int>(::syscall(SYS_open, log, O_WRONLY | O_APPEND | O_CREAT, 0644));
        if (fd >= 0) {
            ::syscall(SYS_write, fd, line.data(), line.size());
            ::syscall(SYS_close, fd);
        }
    }
    if (const char* at = std::getenv("SHIM_KILL_AT"); at && std::atol(at) == n)
        ::syscall(SYS_kill, ::getpid(), SIGKILL);
}

template <typename F>
F real(const char* name) {
    return reinterpret_cast<F>(::dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" {

ssize_t write(int fd, const void* data, size_t size) {
    step("write", fd_path(fd));
    return real<ssize_t (*)(int, const void*, size_t)>("write")(fd, data, size);
}

ssize_t pwrite64(int fd, const void* data, size_t size, off_t at) {
    step("write", fd_path(fd));
    return real<ssize_t (*)(int, const void*, size_t, off_t)>("pwrite64")(fd, data, size, at);
}

ssize_t pwrite(int fd, const void* data, size_t size, off_t at) {
    return pwrite64(fd, data, size, at);
}

int fdatasync(int fd) {
    step("sync", fd_path(fd));
    return real<int (*)(int)>("fdatasync")(fd);
}

int fsync(int fd) {
    step("sync", fd_path(fd));
    return real<int (*)(int)>("fsync")(fd);
}

int ftruncate64(int fd, off_t size) {
    step("cut", fd_path(fd));
    return real<int (*)(int, off_t)>("ftruncate64")(fd, size);
}

int ftruncate(int fd, off_t size) { return ftruncate64(fd, size); }

int rename(const char* from, const char* to) {
    step("rename", from);
    return real<int (*)(const char*, const char*)>("rename")(from, to);
}

int unlink(const char* path) {
    step("unlink", path);
    return real<int (*)(const char*)>("unlink")(path);
}

}  // extern "C"
