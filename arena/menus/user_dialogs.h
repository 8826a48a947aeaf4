#pragma once

// The standard modal dialogs that the menus open: file and folder choosers (no parent,
// caption, start folder or filter) and information boxes; and the boxes that are not modal.
// The boxes are placed as screens::keep_box_clear says (clear of the marked parts of their
// parent's window, of the other boxes and windows). Tests replace them.

#include <QString>

#include <cstddef>
#include <functional>

class QMessageBox;
class QWidget;

namespace station {

QString choose_open_file();  // the chosen file's absolute path, or "" when cancelled
QString choose_directory();  // the chosen folder, or "" when cancelled
void show_information(QWidget* parent, const QString& title, const QString& text);
// The icon of a notice: a failure's warning, or good news.
enum class NoticeIcon { warning, information };
// A report that does not wait for the user (no nested event loop): a box that is not modal,
// one per name (the title when no name is given) and parent, whose title, text and icon the
// next report of that name replaces. Returns the box (nullptr when a test hook shows it).
QMessageBox* show_notice(QWidget* parent, const QString& title, const QString& text,
                         const QString& name = QString(), NoticeIcon icon = NoticeIcon::warning);
// Replaces the text of the notice of that title while it is open; a closed one stays closed.
// (With a test hook set: the hook is told, as by show_notice.)
void update_notice(QWidget* parent, const QString& title, const QString& text);
// Closes the notice of that title when it is open.
void close_notice(QWidget* parent, const QString& title);

// Test hooks: an empty function restores the standard dialog.
void set_open_file_chooser(std::function<QString()> chooser);
void set_directory_chooser(std::function<QString()> chooser);
void set_information_box(std::function<void(QWidget*, const QString&, const QString&)> box);
// The notice hook is told the parent, title, text and icon of every notice shown or updated (an
// update keeps the icon that the title was last shown with).
using NoticeHook = std::function<void(QWidget*, const QString&, const QString&, NoticeIcon)>;
void set_notice_box(NoticeHook box);

}  // namespace station
