/*
 * Gives the paths form's texts through Qt translation under the context "Form".
 */
#include "forms/paths_form.h"

#include <QCoreApplication>

QString form_paths::form_text(const char* source, const char* disambiguation) {
    return QCoreApplication::translate("Form", source, disambiguation);
}
