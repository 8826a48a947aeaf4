// The station program with scripted dialogs, for tests of the whole program: information
// boxes are printed ("INFO title|text") instead of shown, the open-file chooser answers
// PROBE_OPEN_FILE, and with PROBE_SCRIPT=shutdown the running station opens the editor,
// enters debugging mode and is closed from its file menu.
#include <QAction>
#include <QApplication>
#include <QTimer>

#include <cstdio>

#include "mydemo.h"
#include "station_main.h"
#include "user_dialogs.h"
#include "window_shown.h"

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

void schedule_script() {
    if (qEnvironmentVariable("PROBE_SCRIPT") == QLatin1String("shutdown")) {
        QTimer::singleShot(0, shutdown_script);
    }
    if (qEnvironmentVariable("PROBE_SCRIPT") == QLatin1String("shown")) {
        // Prints when the main window is on the screen and ends (the start-up benchmark).
        QTimer::singleShot(0, [] { bench::exit_when_shown([] { return find_station(); }); });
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
