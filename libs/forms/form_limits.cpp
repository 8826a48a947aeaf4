/*
 * Gives the limits form's texts through Qt translation under the context "Form".
 */
#include "forms/limits_form.h"

#include <QCoreApplication>

QString form_limits::form_text(const char* source, const char* disambiguation) {
    return QCoreApplication::translate("Form", source, disambiguation);
}
