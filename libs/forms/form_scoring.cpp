/*
 * Gives the scoring form's texts through Qt translation under the context "Form".
 */
#include "forms/scoring_form.h"

#include <QCoreApplication>

QString form_scoring::form_text(const char* source, const char* disambiguation) {
    return QCoreApplication::translate("Form", source, disambiguation);
}
