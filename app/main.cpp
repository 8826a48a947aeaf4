// The launcher: prepares the machine for the station and starts it with the user's name.
#include <QApplication>

#include "common/guard.h"
#include "common/qt_texts.h"
#include "install.h"

static int run_launcher(int argc, char* argv[]) {
    common::set_program_name("app");
    common::ChineseSystemDates dates;
    QApplication application(argc, argv);
    dates.done();
    common::load_qt_texts();
    Install install;
    return application.exec();
}

int main(int argc, char* argv[]) {
    return common::run_main("app", [&] { return run_launcher(argc, argv); });
}
