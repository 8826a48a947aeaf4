// The maze-model dialog form: form_mazemaker::Ui_Form builds the widget tree on a plain
// window (setupUi) and sets its texts (retranslateUi, translation context "Form").
#pragma once

#include <QString>

namespace form_mazemaker {
// Translates a text of the form in the context "Form".
QString form_text(const char* source, const char* disambiguation);
}  // namespace form_mazemaker

#include "ui_mazemaker_form.h"
