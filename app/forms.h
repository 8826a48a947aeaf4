// The launcher's two generated forms: ui_app::Ui_Form (installer window) and
// ui_login::Ui_Form (login window).
#pragma once

#include <QString>

namespace launcher {
// Translates a text of a form in the context "Form".
QString form_text(const char* source, const char* disambiguation);
}  // namespace launcher

#include "ui_ui_app.h"
#include "ui_ui_login.h"
