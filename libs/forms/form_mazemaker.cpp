/*
 * Gives the maze-maker form's texts through Qt translation under the context "Form".
 */
#include "forms/mazemaker_form.h"

#include <QCoreApplication>

QString form_mazemaker::form_text(const char* source, const char* disambiguation) {
    return QCoreApplication::translate("Form", source, disambiguation);
}
