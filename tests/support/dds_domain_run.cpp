// dds_domain_run PROGRAM [ARGS...]: runs the program with ROS_DOMAIN_ID set to a DDS domain
// id that no other test run on this machine holds; the claim lasts as long as the program.
// Unless GAZEBO_MASTER_URI is set, the claim gives the program a simulator port of its own as
// well (a station holds its port: two tests' stations on the default one would refuse each
// other, and a station that a developer runs would refuse them).

#include "dds_domain.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: dds_domain_run PROGRAM [ARGS...]\n");
        return 2;
    }
    testsupport::DomainClaim claim;
    claim.keep_across_exec();
    ::setenv("ROS_DOMAIN_ID", std::to_string(claim.id()).c_str(), 1);
    const std::string simulator = "http://localhost:" + std::to_string(23000 + claim.id());
    ::setenv("GAZEBO_MASTER_URI", simulator.c_str(), 0);
    ::execvp(argv[1], argv + 1);
    std::fprintf(stderr, "dds_domain_run: cannot run %s: %s\n", argv[1], std::strerror(errno));
    return 127;
}
