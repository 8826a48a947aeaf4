#include "dds_domain.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <string>

namespace testsupport {
namespace {

std::string lock_path(int id) {
    const char* tmp = std::getenv("TMPDIR");
    return std::string(tmp && *tmp ? tmp : "/tmp") + "/arena-dds-domain-" + std::to_string(id) +
           ".lock";
}

// An open, locked descriptor of the id's lock file, or -1 when another process holds it.
int try_lock(int id) {
    int fd = ::open(lock_path(id).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) return -1;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

}  // namespace

DomainClaim::DomainClaim(int preferred) {
    const int count = kLastTestDomain - kFirstTestDomain + 1;
    const int start = preferred >= kFirstTestDomain && preferred <= kLastTestDomain
                          ? preferred
                          : kFirstTestDomain;
    id_ = start;
    for (int i = 0; i < count && fd_ < 0; ++i) {
        const int id = kFirstTestDomain + (start - kFirstTestDomain + i) % count;
        fd_ = try_lock(id);
        if (fd_ >= 0) id_ = id;
    }
}

DomainClaim::~DomainClaim() {
    if (fd_ >= 0) ::close(fd_);
}

void DomainClaim::keep_across_exec() {
    if (fd_ >= 0) ::fcntl(fd_, F_SETFD, 0);
}

int test_domain() {
    static const int id = [] {
        if (const char* given = std::getenv("ROS_DOMAIN_ID"); given && *given)
            return std::atoi(given);
        // Held until the process ends.
        static DomainClaim claim;
        ::setenv("ROS_DOMAIN_ID", std::to_string(claim.id()).c_str(), 1);
        return claim.id();
    }();
    return id;
}

}  // namespace testsupport
