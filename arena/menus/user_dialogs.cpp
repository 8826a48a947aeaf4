#include "menus/user_dialogs.h"

#include <QFileDialog>
#include <QMessageBox>
#include <QStringList>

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
using BoxHook = std::function<void(QWidget*, const QString&, const QString&)>;
BoxHook& notice_hook() {
    static BoxHook hook;
    return hook;
}
}  // namespace

QString choose_open_file() {
    if (open_file_hook()) return open_file_hook()();
    return QFileDialog::getOpenFileName(nullptr);
}

QString choose_directory() {
    if (directory_hook()) return directory_hook()();
    return QFileDialog::getExistingDirectory(nullptr);
}

void show_information(QWidget* parent, const QString& title, const QString& text) {
    if (information_hook()) {
        information_hook()(parent, title, text);
        return;
    }
    QMessageBox::information(parent, title, text);
}

namespace {
// The shown box of that name; a closed one waits for its deletion and is not counted.
QMessageBox* open_notice(QWidget* parent, const QString& name) {
    if (!parent) return nullptr;
    for (QMessageBox* box : parent->findChildren<QMessageBox*>(QStringLiteral("notice: ") + name,
                                                               Qt::FindDirectChildrenOnly))
        if (box->isVisible()) return box;
    return nullptr;
}
}  // namespace

QMessageBox* show_notice(QWidget* parent, const QString& title, const QString& text,
                         const QString& name) {
    if (notice_hook()) {
        notice_hook()(parent, title, text);
        return nullptr;
    }
    const QString key = name.isEmpty() ? title : name;
    auto* box = open_notice(parent, key);
    if (!box) {
        box = new QMessageBox(QMessageBox::Warning, title, text, QMessageBox::Ok, parent);
        box->setObjectName(QStringLiteral("notice: ") + key);
        box->setWindowModality(Qt::NonModal);
        box->setAttribute(Qt::WA_DeleteOnClose);
    }
    box->setWindowTitle(title);
    box->setText(text);
    box->show();
    return box;
}

void update_notice(QWidget* parent, const QString& title, const QString& text) {
    if (notice_hook()) {
        notice_hook()(parent, title, text);
        return;
    }
    if (auto* box = open_notice(parent, title)) box->setText(text);
}

void close_notice(QWidget* parent, const QString& title) {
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
void set_notice_box(std::function<void(QWidget*, const QString&, const QString&)> box) {
    notice_hook() = std::move(box);
}

}  // namespace station
