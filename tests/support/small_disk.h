#pragma once

// A small real file system for tests of a full or read-only disk: a tmpfs of `size` mounted
// on a fresh folder (the tests run as root), unmounted and removed at its end and gone with
// the test's mount namespace when the test is killed. `why` says why none could be mounted (the
// test then skips). Use it from the main thread.

#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace test_support {

class SmallDisk {
public:
    explicit SmallDisk(const char* size = "64k") {
        // In a mount namespace of the test's own (its main thread and the programs it starts
        // from there): a test that is killed leaves no mount behind.
        static const int isolated = [] {
            if (::unshare(CLONE_NEWNS) != 0) return errno;
            return ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 ? 0 : errno;
        }();
        if (isolated != 0) {
            why = std::string("cannot have a mount namespace of its own (") +
                  std::strerror(isolated) + "): these tests need root";
            return;
        }
        char folder[] = "/tmp/small-disk-XXXXXX";
        if (!::mkdtemp(folder)) {
            why = std::string("mkdtemp: ") + std::strerror(errno);
            return;
        }
        path = folder;
        const std::string options = std::string("size=") + size + ",mode=0755";
        if (::mount("tmpfs", folder, "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) != 0) {
            why = "cannot mount a tmpfs on " + path + " (" + std::strerror(errno) +
                  "): these tests need root";
            ::rmdir(folder);
            path.clear();
            return;
        }
        mounted = true;
    }
    ~SmallDisk() {
        if (mounted && ::umount2(path.c_str(), 0) != 0) ::umount2(path.c_str(), MNT_DETACH);
        if (!path.empty()) ::rmdir(path.c_str());
    }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    bool ok() const { return mounted; }
    std::string file(const std::string& name) const { return path + "/" + name; }

    // Fills what room is left with a file of its own ("filler"); free() removes it.
    void fill() const {
        std::FILE* f = std::fopen(file("filler").c_str(), "w");
        if (!f) return;
        static const char block[4096] = {};
        while (std::fwrite(block, 1, sizeof block, f) == sizeof block) {
        }
        std::fclose(f);
        // The last part block too, byte by byte.
        f = std::fopen(file("filler").c_str(), "a");
        if (!f) return;
        std::setvbuf(f, nullptr, _IONBF, 0);
        while (std::fputc(0, f) != EOF) {
        }
        std::fclose(f);
    }
    void free() const { ::unlink(file("filler").c_str()); }
    bool read_only(bool on) const {
        return ::mount(nullptr, path.c_str(), nullptr, MS_REMOUNT | (on ? MS_RDONLY : 0),
                       nullptr) == 0;
    }

    std::string path;
    std::string why;

private:
    bool mounted = false;
};

}  // namespace test_support
