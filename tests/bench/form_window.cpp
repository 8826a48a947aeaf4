// The floor of the station's start: the main window's form alone, built (setupUi) and shown
// where the station shows it, by a program with nothing else. Prints
// "SHOWN <monotonic clock in ns>" once the window is on the screen and ends at once.
#include <QApplication>
#include <QMainWindow>

#include "forms/console_window.h"
#include "window_shown.h"

namespace {

class FormWindow : public QMainWindow, public Ui_ConsoleWindow {
public:
    FormWindow() {
        setupUi(this);
        move(1270, 0);
        show();
    }
};

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    FormWindow w;
    QTimer::singleShot(0, [&w] { bench::exit_when_shown([&w] { return &w; }); });
    return app.exec();
}
