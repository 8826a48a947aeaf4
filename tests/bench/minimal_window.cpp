// The reference of the start-up benchmark: a minimal Qt 6 window. Prints
// "SHOWN <monotonic clock in ns>" once the window is on the screen and ends at once.
#include <QApplication>
#include <QMainWindow>
#include <QTimer>
#include <QWindow>

#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace {
QMainWindow* window = nullptr;

void when_shown() {
    if (!window->windowHandle() || !window->windowHandle()->isExposed()) {
        QTimer::singleShot(1, when_shown);
        return;
    }
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    std::printf("SHOWN %lld\n", static_cast<long long>(t.tv_sec) * 1000000000LL + t.tv_nsec);
    std::fflush(stdout);
    std::_Exit(0);
}
}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QMainWindow w;
    w.resize(640, 1000);
    w.show();
    window = &w;
    QTimer::singleShot(0, when_shown);
    return app.exec();
}
