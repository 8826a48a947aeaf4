/*
 * Claims a DDS domain id per test run through a lock file in /tmp for each candidate id, and gives
 * each test process one domain, taken from ROS_DOMAIN_ID or claimed once and then written there.
 */
#include "dds_domain.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>

namespace testsupport {
namespace {

// Whatever TMPDIR says: every test run on the machine, of every checkout, looks there.
constexpr const char* kClaimFolder = "/tmp";

}  // namespace

DomainClaim::DomainClaim(int preferred) {
    const int count = kLastTestDomain - kFirstTestDomain + 1;
    const int start = preferred >= kFirstTestDomain && preferred <= kLastTestDomain
                          ? preferred
                          : kFirstTestDomain;
    // Stays when every id is taken or the lock folder fails, so the run shares its start id.
    id_ = start;
    const std::string text = std::to_string(::getpid()) + '\n';
    try {
        for (int i = 0; i < count; ++i) {
            // Walks the range from start and wraps: preferred 229 gives 229, then 120, 121 and so
            // on.
            const int id = kFirstTestDomain + (start - kFirstTestDomain + i) % count;
            if (!lock_.claim(
                    kClaimFolder + std::string("/arena-dds-domain-") + std::to_string(id) + ".lock",
                    text, std::chrono::milliseconds(0))) {
                id_ = id;
                return;
            }
        }
    } catch (const std::runtime_error& e) {
        std::fprintf(stderr, "test domain %d shared: %s\n", id_, e.what());
    }
}

int test_domain() {
    // Worked out once per process; a set, non-empty ROS_DOMAIN_ID wins and no lock is taken.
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
