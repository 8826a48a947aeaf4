/*
 * Gives the submit form's texts through Qt translation under the context "Form".
 */
#include "forms/submit_form.h"

#include <QCoreApplication>

QString form_submit::form_text(const char* source, const char* disambiguation) {
    return QCoreApplication::translate("Form", source, disambiguation);
}
