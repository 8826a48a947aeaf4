// The reference of the start-up benchmark: a minimal Qt 6 window. Prints
// "SHOWN <monotonic clock in ns>" once the window is on the screen and ends at once; with
// --stay it stays open until it is ended.
#include <QApplication>
#include <QMainWindow>

#include <cstring>

#include "window_shown.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QMainWindow w;
    w.resize(640, 1000);
    w.show();
    if (argc < 2 || std::strcmp(argv[1], "--stay") != 0)
        QTimer::singleShot(0, [&w] { bench::exit_when_shown([&w] { return &w; }); });
    return app.exec();
}
