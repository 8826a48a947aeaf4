#pragma once

// DDS domain ids for test runs. Tests of several checkouts and users can run on one machine
// at the same time, all on the loopback: each run claims its domain with a lock file in /tmp
// (whatever TMPDIR says), so that no two runs hear each other.

#include "station_life/lock_file.h"

namespace testsupport {

// The first and last domain id handed out.
constexpr int kFirstTestDomain = 120;
constexpr int kLastTestDomain = 229;

// A domain id held while the object lives. Takes `preferred` when it is free and within the
// range, else the next free one; when every id is taken (or the lock folder cannot be used,
// said on standard error), shares `preferred` (or the first id). The lock file goes with it.
class DomainClaim {
public:
    explicit DomainClaim(int preferred = kFirstTestDomain);
    DomainClaim(const DomainClaim&) = delete;
    DomainClaim& operator=(const DomainClaim&) = delete;

    int id() const { return id_; }

private:
    station::LockFile lock_;
    int id_ = kFirstTestDomain;
};

// This test process's domain: ROS_DOMAIN_ID when the test runs under dds_domain_run (ctest
// runs every DDS test so), else one claimed for the life of the process. Either way
// ROS_DOMAIN_ID holds it afterwards, for the programs the test starts.
int test_domain();

}  // namespace testsupport
