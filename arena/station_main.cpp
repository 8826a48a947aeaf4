/*
 * run_station reads the user name from the command line, and without one it prints usage and
 * returns 2. It then builds the Qt application from the program name alone, followed by the Mydemo
 * window. An exception while building the window is reported, shown in a dialog and ends with code
 * 1; otherwise the event loop's result is returned.
 */
#include "station_main.h"

#include "common/heap.h"

#include <QApplication>

#include <cstdio>
#include <memory>

#include "common/guard.h"
#include "mydemo.h"
#include "station_rules.h"
#include "user_dialogs.h"

namespace station {

int run_station(int argc, char** argv) {
    common::set_program_name("arena");
    common::keep_freed_heap();
    // Read before the application object exists; the application gets no argument of
    // ours, so no user name is taken for one of Qt's own options.
    const std::optional<QString> user = user_name_from(argc, argv);
    if (!user) {
        const QString program = QString::fromLocal8Bit(argc > 0 ? argv[0] : "arena");
        std::fprintf(stderr, "%s\n", usage_text(program).toLocal8Bit().constData());
        return 2;
    }
    // QApplication keeps references to its argc and argv, so these locals must outlive app, which
    // they do in this scope.
    int qt_argc = 1;
    char* qt_argv[] = {argv[0], nullptr};
    QApplication app(qt_argc, qt_argv);
    std::unique_ptr<Mydemo> window;
    try {
        window = std::make_unique<Mydemo>(*user);
    } catch (const std::exception& e) {
        common::report_error("start-up failed", e.what());
        // There is no window to parent the dialog, hence nullptr.
        show_information(nullptr, QStringLiteral("启动失败"),
                         QStringLiteral("The station could not start:\n%1\n\nStart it in the "
                                        "project folder (the one holding config.ini, statics/ "
                                        "and world/) and mend what this message names.")
                             .arg(QString::fromUtf8(e.what())));
        return 1;
    }
    return app.exec();
}

}  // namespace station
