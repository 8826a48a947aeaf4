#pragma once

// For the start-up benchmark: the program says when its window is on the screen.

#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>

namespace bench {

// Looks every millisecond for the window that `find` gives; once it is on the screen, prints
// "SHOWN <monotonic clock in ns>" and ends the process at once.
inline void exit_when_shown(const std::function<QWidget*()>& find) {
    QWidget* w = find();
    if (!w || !w->windowHandle() || !w->windowHandle()->isExposed()) {
        QTimer::singleShot(1, [find] { exit_when_shown(find); });
        return;
    }
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    std::printf("SHOWN %lld\n", static_cast<long long>(t.tv_sec) * 1000000000LL + t.tv_nsec);
    std::fflush(stdout);
    std::_Exit(0);
}

}  // namespace bench
