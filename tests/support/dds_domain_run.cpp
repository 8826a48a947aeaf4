// dds_domain_run PROGRAM [ARGS...]: runs the program with ROS_DOMAIN_ID set to a DDS domain
// id that no other test run on this machine holds, GAZEBO_MASTER_URI set to a simulator port
// of its own (23000 plus the id) and ARENA_TEST_ONLY_LOCK_DIR set to a lock folder of its own:
// so its stations never refuse those of other tests, nor meet the lock of a station that
// someone runs on this machine. It holds the claim while the program runs, passes on the
// signals that end it, removes the lock folder and gives the id back when it has ended, and
// ends as the program did.

#include "dds_domain.h"

#include <dirent.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

namespace {

volatile pid_t child = 0;

void pass_on(int number) {
    if (child > 0) ::kill(child, number);
}

void remove_folder(const std::string& folder) {
    if (DIR* d = ::opendir(folder.c_str())) {
        while (dirent* e = ::readdir(d)) {
            if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
                ::unlink((folder + "/" + e->d_name).c_str());
        }
        ::closedir(d);
    }
    ::rmdir(folder.c_str());
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: dds_domain_run PROGRAM [ARGS...]\n");
        return 2;
    }
    std::optional<testsupport::DomainClaim> claim(std::in_place);
    ::setenv("ROS_DOMAIN_ID", std::to_string(claim->id()).c_str(), 1);
    const std::string simulator = "http://localhost:" + std::to_string(23000 + claim->id());
    ::setenv("GAZEBO_MASTER_URI", simulator.c_str(), 1);
    const char* tmp = std::getenv("TMPDIR");
    std::string folder = std::string(tmp && *tmp ? tmp : "/tmp") + "/arena-test-locks-XXXXXX";
    if (!::mkdtemp(folder.data())) {
        std::fprintf(stderr, "dds_domain_run: cannot make a lock folder %s: %s\n", folder.c_str(),
                     std::strerror(errno));
        return 127;
    }
    ::setenv("ARENA_TEST_ONLY_LOCK_DIR", folder.c_str(), 1);

    for (int number : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) std::signal(number, pass_on);
    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid == 0) {
        // Ends with this process, whatever ends it.
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != parent) ::_exit(127);
        for (int number : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) std::signal(number, SIG_DFL);
        ::execvp(argv[1], argv + 1);
        std::fprintf(stderr, "dds_domain_run: cannot run %s: %s\n", argv[1], std::strerror(errno));
        ::_exit(127);
    }
    if (pid < 0) {
        std::fprintf(stderr, "dds_domain_run: cannot start %s: %s\n", argv[1],
                     std::strerror(errno));
        remove_folder(folder);
        return 127;
    }
    child = pid;
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    remove_folder(folder);
    if (WIFSIGNALED(status)) {
        // Ends by the same signal, so that ctest reports it; the claim goes first.
        claim.reset();
        std::signal(WTERMSIG(status), SIG_DFL);
        ::raise(WTERMSIG(status));
        return 128 + WTERMSIG(status);
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 127;
}
