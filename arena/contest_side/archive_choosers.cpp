/*
 * Each chooser first calls a hook that a test may set and opens the standard open or save dialog
 * only when that hook is empty; the hooks are function-local statics shared by every call.
 */
#include "contest_side/archive_choosers.h"

#include <QFileDialog>

#include "menus/form_texts.h"

namespace station {

namespace {
std::function<QString()>& upload_hook() {
    static std::function<QString()> hook;
    return hook;
}
std::function<QString()>& save_hook() {
    static std::function<QString()> hook;
    return hook;
}
QString filter() { return QString::fromUtf8(archive_name_filter); }
}  // namespace

QString choose_archive_to_upload() {
    // A set hook replaces the dialog completely: whatever string it returns, including an empty
    // one, is passed on as the choice.
    if (upload_hook()) return upload_hook()();
    return QFileDialog::getOpenFileName(nullptr, QString(), QString(), filter());
}

QString choose_archive_to_save() {
    if (save_hook()) return save_hook()();
    return QFileDialog::getSaveFileName(nullptr, QString(), QString(), filter());
}

void set_archive_upload_chooser(std::function<QString()> chooser) {
    upload_hook() = std::move(chooser);
}
void set_archive_save_chooser(std::function<QString()> chooser) {
    save_hook() = std::move(chooser);
}

}  // namespace station
