#pragma once

// For the start-up benchmark: the program says when its window is on the screen.

#include <QEvent>
#include <QObject>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>

namespace bench {

[[noreturn]] inline void say_shown() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    std::printf("SHOWN %lld\n", static_cast<long long>(t.tv_sec) * 1000000000LL + t.tv_nsec);
    std::fflush(stdout);
    std::_Exit(0);
}

// Says "shown" right after the window's first expose has been handled: its first paint is
// then flushed to the screen, and nothing that the paint queued has run yet.
class ShownOnExpose : public QObject {
public:
    explicit ShownOnExpose(QWindow* window) : QObject(window), window_(window) {
        window->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == window_ && event->type() == QEvent::Expose)
            QMetaObject::invokeMethod(
                this,
                [this] {
                    if (window_->isExposed()) say_shown();
                },
                Qt::QueuedConnection);
        return false;
    }

private:
    QWindow* window_;
};

// Looks every millisecond for the window that `find` gives; once it has a native window,
// prints "SHOWN <monotonic clock in ns>" when that is on the screen and ends the process.
inline void exit_when_shown(const std::function<QWidget*()>& find) {
    QWidget* w = find();
    if (!w || !w->windowHandle()) {
        QTimer::singleShot(1, [find] { exit_when_shown(find); });
        return;
    }
    if (w->windowHandle()->isExposed()) say_shown();
    new ShownOnExpose(w->windowHandle());
}

}  // namespace bench
