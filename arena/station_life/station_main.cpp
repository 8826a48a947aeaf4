#include "station_life/station_main.h"

#include "common/heap.h"

#include <QApplication>

#include <cstdio>
#include <cstring>
#include <memory>

#include "common/guard.h"
#include "common/qt_texts.h"
#include "menus/station_rules.h"
#include "menus/user_dialogs.h"
#include "station_life/ends_with_station.h"
#include "station_life/signal_close.h"
#include "station_life/station_lock.h"
#include "window/mydemo.h"

namespace station {

int run_station(int argc, char** argv) {
    common::set_program_name("arena");
    // Before any thread: every program that the station starts inherits the mark.
    station_mark();
    common::keep_freed_heap();
    // Read before the application object exists; the application gets no argument of
    // ours, so no user name is taken for one of Qt's own options.
    const std::optional<QString> user = user_name_from(argc, argv);
    if (!user) {
        const QString program = QString::fromLocal8Bit(argc > 0 ? argv[0] : "arena");
        std::fprintf(stderr, "%s\n", usage_text(program).toLocal8Bit().constData());
        return 2;
    }
    int qt_argc = 1;
    char* qt_argv[] = {argv[0], nullptr};
    common::ChineseSystemDates dates;
    QApplication app(qt_argc, qt_argv);
    dates.done();
    common::load_qt_texts();
    // Held until the program ends: one station per project folder, simulator port and DDS
    // domain. The lock files are removed when it ends (the destructor), not when it is killed;
    // no child program holds them on. A lock that cannot be used is said, and the station
    // runs with the others.
    StationLock station_lock;
    const StationClaim claim = claim_station(station_lock);
    for (const std::string& line : claim.english) common::report_error("station lock", line);
    if (claim.unusable) show_information(nullptr, QStringLiteral("锁文件不可用"), *claim.unusable);
    if (claim.refusal) {
        common::report_error("start-up refused", claim.refusal->toStdString());
        show_information(nullptr, QStringLiteral("启动失败"), *claim.refusal);
        return 1;
    }
    if (claim.port_held)
        show_information(nullptr, QStringLiteral("仿真端口被占用"), *claim.port_held);
    // Made before the window and let go after it: a signal while the window is destroyed
    // waits for the clean-up instead of ending the program halfway.
    std::unique_ptr<SignalClose> signal_close;
    std::unique_ptr<Mydemo> window;
    try {
        window = std::make_unique<Mydemo>(*user);
        // SIGINT and SIGTERM close the window as the user would, with the same clean-up but
        // without asking about score records in no file (standard error gets them), and end
        // the event loop (also when other windows are open); the window's threads
        // are joined when it is destroyed, after the loop.
        signal_close = std::make_unique<SignalClose>([&](int number) {
            std::fprintf(stderr, "arena: %s: closing the station\n", strsignal(number));
            if (window->close_unasked()) QCoreApplication::quit();
        });
    } catch (const std::exception& e) {
        common::report_error("start-up failed", e.what());
        show_information(nullptr, QStringLiteral("启动失败"),
                         QStringLiteral("工作站无法启动：\n%1\n\n请在项目文件夹（包含 config.ini、"
                                        "statics/ 和 world/ 的文件夹）中启动它，并改正本消息"
                                        "指出的问题。")
                             .arg(QString::fromUtf8(e.what())));
        return 1;
    }
    return app.exec();
}

}  // namespace station
