// The contest-limits dialog form: form_limits::Ui_Form builds the widget tree on a plain
// window (setupUi) and sets its texts (retranslateUi, translation context "Form").
#pragma once

#include <QString>

namespace form_limits {
// Translates a text of the form in the context "Form".
QString form_text(const char* source, const char* disambiguation);
}  // namespace form_limits

#include "ui_limits_form.h"
