// The reference of the start-up benchmark: a minimal Qt 6 window. Prints
// "SHOWN <monotonic clock in ns>" once the window is on the screen and ends at once.
#include <QApplication>
#include <QMainWindow>

#include "window_shown.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QMainWindow w;
    w.resize(640, 1000);
    w.show();
    QTimer::singleShot(0, [&w] { bench::exit_when_shown([&w] { return &w; }); });
    return app.exec();
}
