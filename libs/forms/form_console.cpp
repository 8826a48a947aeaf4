/*
 * Gives the console main window's form texts through Qt translation under "MainWindow".
 */
#include "forms/console_window.h"

#include <QCoreApplication>

QString form_console::form_text(const char* source, const char* disambiguation) {
    return QCoreApplication::translate("MainWindow", source, disambiguation);
}
