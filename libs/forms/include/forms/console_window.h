// The main window form: Ui_ConsoleWindow builds the station's main window
// (setupUi) and sets its texts (retranslateUi, translation context "MainWindow").
#pragma once

#include <QString>

namespace form_console {
// Translates a text of the form in the context "MainWindow".
QString form_text(const char* source, const char* disambiguation);
}  // namespace form_console

#include "ui_console_window.h"

namespace form_console {
class Ui_ConsoleWindow : public Ui_MainWindow {};
}  // namespace form_console

using form_console::Ui_ConsoleWindow;
