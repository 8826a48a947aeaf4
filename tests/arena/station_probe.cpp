// The station program with scripted dialogs, for tests of the whole program: information
// boxes are printed ("INFO title|text") instead of shown, the open-file chooser answers
// PROBE_OPEN_FILE, and with PROBE_SCRIPT=shutdown the running station opens the editor,
// enters debugging mode and is closed from its file menu.
#include <QAction>
#include <QApplication>
#include <QTimer>
#include <QWindow>

#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "mydemo.h"
#include "station_main.h"
#include "user_dialogs.h"

namespace {

Mydemo* find_station() {
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* station = dynamic_cast<Mydemo*>(w)) return station;
    }
    return nullptr;
}

void shutdown_script() {
    Mydemo* w = find_station();
    if (!w) {
        QTimer::singleShot(50, shutdown_script);
        return;
    }
    w->file_action_openfile->trigger();
    w->ui_enable_init(0);
    w->set_action_model_debug->trigger();
    // Close once the editor and the debugging program run.
    auto* poll = new QTimer(w);
    QObject::connect(poll, &QTimer::timeout, w, [w, poll] {
        if (w->process_code->state() == QProcess::Running &&
            w->process_debug->state() == QProcess::Running && QFile::exists("debug.py.args")) {
            poll->stop();
            w->file_action_exit->trigger();
        }
    });
    poll->start(50);
}

// PROBE_SCRIPT=shown: prints "SHOWN <monotonic clock in ns>" once the main window is on
// the screen and ends the process at once (for the start-up benchmark).
void shown_script() {
    Mydemo* w = find_station();
    if (!w || !w->windowHandle() || !w->windowHandle()->isExposed()) {
        QTimer::singleShot(1, shown_script);
        return;
    }
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    std::printf("SHOWN %lld\n", static_cast<long long>(t.tv_sec) * 1000000000LL + t.tv_nsec);
    std::fflush(stdout);
    std::_Exit(0);
}

void schedule_script() {
    if (qEnvironmentVariable("PROBE_SCRIPT") == QLatin1String("shutdown")) {
        QTimer::singleShot(0, shutdown_script);
    }
    if (qEnvironmentVariable("PROBE_SCRIPT") == QLatin1String("shown")) {
        QTimer::singleShot(0, shown_script);
    }
}
Q_COREAPP_STARTUP_FUNCTION(schedule_script)

}  // namespace

int main(int argc, char** argv) {
    station::set_information_box([](QWidget*, const QString& title, const QString& text) {
        std::printf("INFO %s|%s\n", title.toUtf8().constData(), text.toUtf8().constData());
        std::fflush(stdout);
    });
    station::set_open_file_chooser([] { return qEnvironmentVariable("PROBE_OPEN_FILE"); });
    return station::run_station(argc, argv);
}
