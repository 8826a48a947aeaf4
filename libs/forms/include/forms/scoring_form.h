// The scoring-points dialog form: form_scoring::Ui_Form builds the widget tree on a plain
// window (setupUi) and sets its texts (retranslateUi, translation context "Form").
#pragma once

#include <QString>

namespace form_scoring {
// Translates a text of the form in the context "Form".
QString form_text(const char* source, const char* disambiguation);
}  // namespace form_scoring

#include "ui_scoring_form.h"
