// The launcher: prepares the machine for the station and starts it with the user's name.
#include <QApplication>

#include "common/guard.h"
#include "install.h"

int main(int argc, char* argv[]) {
    common::set_program_name("app");
    QApplication application(argc, argv);
    Install install;
    return application.exec();
}
