#pragma once

// One program's settings file on disk: what it last read or wrote there is kept, so that a
// write never replaces a file that someone changed meanwhile (a hand edit, another program).
// The content is compared, not the time stamp: an edit within the same second counts. The
// texts of its errors are the station's words.

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>

#include "settings/settings.h"

namespace settings {

// A write that was refused so that nothing on disk is lost; its text says what to do.
class WriteRefused : public Error {
public:
    using Error::Error;
};

class SettingsFile {
public:
    explicit SettingsFile(QString path) : path_(std::move(path)) {}

    // Reads the file into `into` (as Settings::read_file); once it is read whole, its content
    // is the one known on disk. A read that throws is one that failed (read_failed).
    void read(Settings& into);
    // The last read failed (`why`), or what it read cannot be used: the file on disk is then
    // one that the settings in use do not stand for, and every write is refused until a read
    // succeeds.
    void read_failed(const QString& why);
    // Throws WriteRefused after a failed read, when the file on disk is not the one last read
    // or written (changed, or made where none was), or when it cannot be read to tell. A file
    // that is gone holds nothing that a write could lose.
    void check_unchanged() const;
    // Writes `settings` atomically (the old file stays whole when anything fails, and Error
    // says why); its content is then the one known on disk. The new file is written and
    // flushed first; check_unchanged() then reads the file on disk, once, right before the new
    // one takes its place, so that no edit made meanwhile is written over.
    void write(const Settings& settings);
    // The file on disk is the one last read or written, and holds the written form of
    // `settings` (as after a write whose only failure was the flush of its folder).
    bool holds(const Settings& settings) const {
        return known_ && *known_ == settings.text().toUtf8();
    }

    // Runs in each write once the new file is on disk, just before the check (a test changes
    // the file there).
    void set_before_check(std::function<void()> hook) { before_check_ = std::move(hook); }

private:
    void refuse_after_failed_read() const;
    void check_content() const;

    QString path_;
    std::optional<QByteArray> known_;  // nothing: never read nor written
    QString unread_;                   // why the last read failed; empty after one succeeded
    std::function<void()> before_check_;
};

}  // namespace settings
