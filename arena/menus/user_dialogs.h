#pragma once

// The standard modal dialogs that the menus open: file and folder choosers (no parent,
// caption, start folder or filter) and information boxes; and the boxes that are not modal.
// The boxes keep clear of the contest buttons and the clock's labels of their parent's window
// where the screen leaves room. Tests replace them.

#include <QPointer>
#include <QString>

#include <functional>
#include <vector>

class QMessageBox;
class QWidget;

namespace station {

QString choose_open_file();  // the chosen file's absolute path, or "" when cancelled
QString choose_directory();  // the chosen folder, or "" when cancelled
void show_information(QWidget* parent, const QString& title, const QString& text);
// A failure report that does not wait for the user (no nested event loop): a box that is not
// modal, one per name (the title when no name is given) and parent, whose title and text the
// next report of that name replaces. Returns the box (nullptr when a test hook shows it).
QMessageBox* show_notice(QWidget* parent, const QString& title, const QString& text,
                         const QString& name = QString());
// Replaces the text of the notice of that title while it is open; a closed one stays closed.
// (With a test hook set: the hook is told, as by show_notice.)
void update_notice(QWidget* parent, const QString& title, const QString& text);
// Closes the notice of that title when it is open.
void close_notice(QWidget* parent, const QString& title);

// Reports that belong together (the ends of the station's programs), gathered in one notice
// until the user closes it or clear() is called: each report adds its text, and its advice
// when no earlier report gave the same; the title is the reports' own when they share one,
// else `mixed_title`.
class NoticeGroup {
public:
    NoticeGroup(QString name, QString mixed_title);
    void add(QWidget* parent, const QString& title, const QString& text,
             const QString& advice = QString());
    void clear();

private:
    struct Report {
        QString title, text, advice;
    };
    const QString name, mixed_title;
    std::vector<Report> reports;
    QPointer<QMessageBox> box;
    bool box_shown = false;
};

// Test hooks: an empty function restores the standard dialog.
void set_open_file_chooser(std::function<QString()> chooser);
void set_directory_chooser(std::function<QString()> chooser);
void set_information_box(std::function<void(QWidget*, const QString&, const QString&)> box);
void set_notice_box(std::function<void(QWidget*, const QString&, const QString&)> box);

}  // namespace station
