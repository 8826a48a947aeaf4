/*
 * SettingsFile keeps the bytes it last read or wrote in known_, and in unread_ the reason the last
 * read failed. read fills a Settings through Settings::read_file and records those bytes, or
 * records the failure and rethrows. write refuses while a read failure is recorded. Otherwise it
 * writes the text atomically, and its check callback re-reads the disk copy and refuses when it no
 * longer equals known_, so an outside edit is never overwritten. A successful read has to come
 * before any save of an existing file.
 */
#include "settings/settings_file.h"

#include <QFile>
#include <QFileInfo>

#include "common/file_io.h"

namespace settings {

namespace {

std::string local(const QString& path) { return QFile::encodeName(path).toStdString(); }

const QString reload_then_save = QStringLiteral(
    "请使用“文件”菜单的“重载配置”读入磁盘上的config.ini(其中的修改随之生效), 然后再保存。");

}  // namespace

void SettingsFile::read(Settings& into) {
    try {
        known_ = into.read_file(path_);
    } catch (const std::exception& e) {
        // The reason is recorded before rethrowing, so every later write refuses until a read
        // succeeds.
        read_failed(QString::fromUtf8(e.what()));
        throw;
    }
    // Cleared only after a successful parse, so a read that throws leaves the refusal in place.
    unread_.clear();
}

void SettingsFile::read_failed(const QString& why) {
    // An empty reason would look like success to refuse_after_failed_read, so "?" keeps the mark
    // set.
    unread_ = why.isEmpty() ? QStringLiteral("?") : why;
}

void SettingsFile::check_unchanged() const {
    refuse_after_failed_read();
    check_content();
}

void SettingsFile::refuse_after_failed_read() const {
    if (!unread_.isEmpty())
        throw WriteRefused(
            QStringLiteral("%1未写入: 上次重载配置失败(%2)。磁盘上的%1是本站未能读取的文件, "
                           "写入会覆盖其中的修改。请修改%1, 然后使用“重载配置”; 重载成功后即可"
                           "保存。")
                .arg(path_, unread_));
}

void SettingsFile::check_content() const {
    // A missing file has nothing to lose and passes. A dangling symlink is not "existing" but goes
    // on to the read, which fails and refuses the write.
    if (!QFileInfo(path_).exists() && !QFileInfo(path_).isSymLink()) return;
    QByteArray on_disk;
    try {
        on_disk = QByteArray::fromStdString(common::read_whole_file(local(path_)));
    } catch (const common::FileError& e) {
        throw WriteRefused(
            QStringLiteral("%1未写入: 无法读取磁盘上的这个文件(%2), 不能确认它在本站上次读取或"
                           "保存之后没有被修改。请确认它可读, 然后%3")
                .arg(path_, QString::fromStdString(e.reason()), reload_then_save));
    }
    // known_ is unset when nothing was read or saved yet, so any file already on disk is refused.
    if (known_ && on_disk == *known_) return;
    throw WriteRefused(
        QStringLiteral("%1未写入: 磁盘上的这个文件在本站上次读取或保存之后被修改过(例如手工编辑, "
                       "或者另一个程序写过它)。保存会覆盖这些修改, 所以本次没有保存。%2")
            .arg(path_, reload_then_save));
}

void SettingsFile::write(const Settings& settings) {
    refuse_after_failed_read();
    const QByteArray bytes = settings.text().toUtf8();
    try {
        common::write_file_atomically(
            local(path_), std::string_view(bytes.constData(), size_t(bytes.size())), [this] {
                // The hook runs inside the atomic write, just before the content check and the
                // replacement.
                if (before_check_) before_check_();
                check_content();
            });
    } catch (const common::FileError& e) {
        // Only the folder's flush fails after the new file is in place: it is then ours. (The
        // file held the same before when nothing changed.)
        bool ours = false;
        try {
            ours = common::read_whole_file(local(path_)) == bytes.toStdString();
        } catch (const common::FileError&) {
            // Not there, or not readable: the next save tells.
        }
        // When known_ already held these bytes, the file had them before, so the message says it
        // was left as it was.
        const bool in_place = ours && known_ != bytes;
        // A file that matches is ours whatever the error, so later checks compare against it.
        if (ours) known_ = bytes;
        throw Error((in_place ? QStringLiteral("设置文件%1已写入, 但无法确保它已存到磁盘上(%2)。")
                              : QStringLiteral("无法写入设置文件%1(%2), 文件保持原样。"))
                        .arg(path_, QString::fromStdString(e.reason())));
    }
    known_ = bytes;
}

}  // namespace settings
