#pragma once

// The file choosers of the upload and download dialog: standard modal dialogs without
// parent, caption or start folder, offering "*.zip". Tests replace them.

#include <QString>

#include <functional>

namespace station {

QString choose_archive_to_upload();  // the chosen file, or "" when cancelled
QString choose_archive_to_save();    // the chosen file name, or "" when cancelled

// Test hooks: an empty function restores the standard dialog.
void set_archive_upload_chooser(std::function<QString()> chooser);
void set_archive_save_chooser(std::function<QString()> chooser);

}  // namespace station
