// The model-paths dialog form: form_paths::Ui_Form builds the widget tree on a plain
// window (setupUi) and sets its texts (retranslateUi, translation context "Form").
#pragma once

#include <QString>

namespace form_paths {
// Translates a text of the form in the context "Form".
QString form_text(const char* source, const char* disambiguation);
}  // namespace form_paths

#include "ui_paths_form.h"
