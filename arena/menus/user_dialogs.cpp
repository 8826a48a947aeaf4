/*
 * Wraps Qt's file and folder dialogs and message boxes behind functions that first consult a
 * replaceable hook. Each hook is a function-local static, created on first use. The set_*
 * functions store a hook, and an empty one falls back to the Qt dialog. Notices are modeless boxes
 * found again by object name among the parent's direct children, which lets show_notice reuse an
 * open box and lets update_notice and close_notice reach it. Under the notice hook, the last icon
 * per title is kept so that an update reports the same icon.
 */
#include "menus/user_dialogs.h"

#include <QFileDialog>
#include <QMessageBox>
#include <QStringList>

#include <map>

#include "screens/box_place.h"

namespace station {

namespace {
std::function<QString()>& open_file_hook() {
    static std::function<QString()> hook;
    return hook;
}
std::function<QString()>& directory_hook() {
    static std::function<QString()> hook;
    return hook;
}
std::function<void(QWidget*, const QString&, const QString&)>& information_hook() {
    static std::function<void(QWidget*, const QString&, const QString&)> hook;
    return hook;
}
NoticeHook& notice_hook() {
    static NoticeHook hook;
    return hook;
}
// The icon that the hook was last told for each title: an update keeps it.
std::map<QString, NoticeIcon>& hooked_icons() {
    static std::map<QString, NoticeIcon> icons;
    return icons;
}
}  // namespace

QString choose_open_file() {
    // The hook is tested for emptiness first and only then called.
    if (open_file_hook()) return open_file_hook()();
    // No parent, caption, folder or filter is given; a cancel returns an empty string.
    return QFileDialog::getOpenFileName(nullptr);
}

QString choose_directory() {
    if (directory_hook()) return directory_hook()();
    return QFileDialog::getExistingDirectory(nullptr);
}

namespace {

void keep_contest_free(QMessageBox* box) { screens::keep_box_clear(*box); }

// A new kind left out here fails to build.
#pragma GCC diagnostic push
#pragma GCC diagnostic error "-Wswitch"
QMessageBox::Icon box_icon(NoticeIcon icon) {
    switch (icon) {
        case NoticeIcon::warning:
            return QMessageBox::Warning;
        case NoticeIcon::information:
            return QMessageBox::Information;
    }
    // The -Wswitch error forces every enumerator to be handled, so this return only satisfies
    // compilers that warn about reaching the end of the function.
    return QMessageBox::Critical;  // not reached: every kind is named above
}
#pragma GCC diagnostic pop

}  // namespace

void show_information(QWidget* parent, const QString& title, const QString& text) {
    if (information_hook()) {
        information_hook()(parent, title, text);
        return;
    }
    // exec runs a nested event loop and returns only when the user closes the box.
    QMessageBox box(QMessageBox::Information, title, text, QMessageBox::Ok, parent);
    keep_contest_free(&box);
    box.exec();
}

namespace {
// The shown box of that name; a closed one waits for its deletion and is not counted.
QMessageBox* open_notice(QWidget* parent, const QString& name) {
    // Without a parent there is nowhere to search. Notices without a parent are never found again,
    // so each show makes a new box.
    if (!parent) return nullptr;
    // Visibility is checked because a closed box with WA_DeleteOnClose stays a child until its
    // deferred deletion runs.
    for (QMessageBox* box : parent->findChildren<QMessageBox*>(QStringLiteral("notice: ") + name,
                                                               Qt::FindDirectChildrenOnly))
        if (box->isVisible()) return box;
    return nullptr;
}
}  // namespace

QMessageBox* show_notice(QWidget* parent, const QString& title, const QString& text,
                         const QString& name, NoticeIcon icon) {
    if (notice_hook()) {
        // The icon is stored under the title, not the name, because update_notice looks it up by
        // title.
        hooked_icons()[title] = icon;
        notice_hook()(parent, title, text, icon);
        return nullptr;
    }
    // An empty name falls back to the title, so unnamed notices with the same title share one box.
    const QString key = name.isEmpty() ? title : name;
    auto* box = open_notice(parent, key);
    if (!box) {
        // The Warning icon is replaced by setIcon below. The parent owns the box, and
        // WA_DeleteOnClose frees it once closed.
        box = new QMessageBox(QMessageBox::Warning, title, text, QMessageBox::Ok, parent);
        box->setObjectName(QStringLiteral("notice: ") + key);
        box->setWindowModality(Qt::NonModal);
        box->setAttribute(Qt::WA_DeleteOnClose);
        keep_contest_free(box);
    }
    // This applies to new and reused boxes alike, so a reused box takes the new icon, title and
    // text.
    box->setIcon(box_icon(icon));
    box->setWindowTitle(title);
    box->setText(text);
    box->show();
    // The box is placed again after every show, including when a reused box gets new text.
    screens::place_box_again(*box);
    return box;
}

void update_notice(QWidget* parent, const QString& title, const QString& text) {
    if (notice_hook()) {
        const auto icon = hooked_icons().find(title);
        // A title never shown through the hook is reported as a warning.
        notice_hook()(parent, title, text,
                      icon == hooked_icons().end() ? NoticeIcon::warning : icon->second);
        return;
    }
    // The search uses the title as the name, so a notice shown under a different name is not found
    // here.
    auto* box = open_notice(parent, title);
    if (!box) return;
    box->setText(text);
    screens::place_box_again(*box);
}

void close_notice(QWidget* parent, const QString& title) {
    // For these boxes, close also schedules deletion through WA_DeleteOnClose.
    if (auto* box = open_notice(parent, title)) box->close();
}

void set_open_file_chooser(std::function<QString()> chooser) {
    open_file_hook() = std::move(chooser);
}
void set_directory_chooser(std::function<QString()> chooser) {
    directory_hook() = std::move(chooser);
}
void set_information_box(std::function<void(QWidget*, const QString&, const QString&)> box) {
    information_hook() = std::move(box);
}
void set_notice_box(NoticeHook box) { notice_hook() = std::move(box); }

}  // namespace station
