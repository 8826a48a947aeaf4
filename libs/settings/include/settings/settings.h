#pragma once

// The station's settings file: an ordered INI file read and written with the rules of
// Python's configparser in its default set-up (keys lower-cased, "=" or ":" between key
// and value, "#" and ";" comment lines, values continued on deeper-indented lines,
// "%(key)s" references and "%%" for a percent sign, strict about repeated sections
// and keys). Written form: "[section]", "key = value" lines, an empty line after each
// section; a value with a line break goes out as indented continuation lines.

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

#include <stdexcept>
#include <utility>
#include <vector>

#include "settings/ordered_entries.h"

namespace settings {

// Every failure of this library: a read error (with its line), a missing section or
// key, a bad "%" reference, a value that cannot be stored, a file that cannot be
// read or written.
class Error : public std::runtime_error {
public:
    explicit Error(const QString& what) : std::runtime_error(what.toStdString()) {}
};

class Settings {
public:
    // Name of the section whose keys every other section sees as well.
    static const QString default_section;

    // Reads INI text into this object, adding to what it holds. `source` names the
    // text in error messages. On a read error what was read before the error stays
    // (for lines that are not INI at all: everything else), and Error is thrown.
    void read_text(const QString& text, const QString& source = QStringLiteral("<text>"));
    // Reads a UTF-8 file and returns its bytes; a missing or unreadable file or bad UTF-8
    // throws.
    QByteArray read_file(const QString& path);

    // The written form of the whole object.
    QString text() const;
    // Writes the written form as UTF-8, atomically: the old file stays whole when
    // anything fails.
    void write_file(const QString& path) const;

    QStringList sections() const;  // in file order, without the default section
    bool has_section(const QString& section) const;
    void add_section(const QString& section);  // throws when present or invalid
    // Keys of a section in file order, then the default section's keys it lacks.
    QStringList keys(const QString& section) const;
    bool has_key(const QString& section, const QString& key) const;

    // The value with its "%" references resolved; a missing section or key, or a bad
    // reference, throws.
    QString get(const QString& section, const QString& key) const;
    // As get(), but a missing section or key gives `fallback`.
    QString get(const QString& section, const QString& key, const QString& fallback) const;
    // The value as stored, without resolving references.
    QString raw(const QString& section, const QString& key) const;

    // Stores a value (the key is lower-cased; a new key goes to the end of its section).
    // Throws, storing nothing, when the section is missing, when the value holds a "%"
    // that is neither "%%" nor a "%(key)s" reference, or when the written form would not
    // read back as the same key and value.
    void set(const QString& section, const QString& key, const QString& value);

private:
    using Entries = OrderedEntries;
    struct Section {
        QString name;
        Entries entries;
    };

    const Section* find_section(const QString& name) const;
    Section* find_section(const QString& name);
    Section& append_section(const QString& name);
    QString lookup(const QString& section, const QString& key, bool& found) const;

    Entries defaults_;
    std::vector<Section> sections_;  // in file order
    QHash<QString, std::size_t> section_index_;
};

// Doubles every "%", so that any text is stored literally and reads back unchanged.
QString escape_percent(const QString& text);

}  // namespace settings
