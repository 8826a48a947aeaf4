/*
 * Gives the shared form's texts through Qt translation under the context "Form".
 */
#include "forms/shared_form.h"

#include <QCoreApplication>

QString form_shared::form_text(const char* source, const char* disambiguation) {
    return QCoreApplication::translate("Form", source, disambiguation);
}
