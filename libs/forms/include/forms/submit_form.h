// The upload and download dialog form: form_submit::Ui_Form builds the widget tree on a plain
// window (setupUi) and sets its texts (retranslateUi, translation context "Form").
#pragma once

#include <QString>

namespace form_submit {
// Translates a text of the form in the context "Form".
QString form_text(const char* source, const char* disambiguation);
}  // namespace form_submit

#include "ui_submit_form.h"
