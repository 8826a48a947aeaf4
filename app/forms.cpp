/*
 * Looks up the translation of a form text in the context "Form".
 */
#include "forms.h"

#include <QCoreApplication>

QString launcher::form_text(const char* source, const char* disambiguation) {
    return QCoreApplication::translate("Form", source, disambiguation);
}
