#pragma once

// Children that a test starts die with it: the parent-death signal (SIGKILL) is set in the
// child before its program runs, so a test that dies (an abort, a timeout's kill) leaves
// nothing behind. The signal follows the thread that starts the child: start them from the
// test's main thread.

#include <QProcess>

#include <functional>

#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

namespace test_support {

// For a QProcess, before start(); `also` runs in the child after it (e.g. setpgid), and after
// the modifier that the process had already (e.g. a watch's own error output).
template <typename Also>
void die_with_test(QProcess& process, Also also) {
    const pid_t parent = ::getpid();
    const std::function<void()> before = process.childProcessModifier();
    process.setChildProcessModifier([parent, also, before] {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != parent) ::_exit(127);  // the test has ended already
        if (before) before();
        also();
    });
}

inline void die_with_test(QProcess& process) {
    die_with_test(process, [] {});
}

}  // namespace test_support
