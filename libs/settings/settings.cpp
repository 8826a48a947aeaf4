/*
 * Keeps the sections in a vector in file order, with a hash from name to index, and the DEFAULT
 * section's entries apart in defaults_; each lookup falls back on defaults_. Reading and resolving
 * "%" references come from read_text and settings_interpolate.h. Here are the written form, the
 * lookups and the checks on new sections and values. add_section and set write a small probe, read
 * it back with read_text and compare the result, so what is stored reads back as stored.
 */
#include "settings/settings.h"

#include "settings_interpolate.h"

#include <QFile>

#include "common/file_io.h"

namespace settings {

// The DEFAULT section never appears in sections_; its entries live in defaults_.
const QString Settings::default_section = QStringLiteral("DEFAULT");

namespace {

void write_section(QString& out, const QString& name, const OrderedEntries& entries) {
    out += QLatin1Char('[') + name + QStringLiteral("]\n");
    for (const auto& [key, value] : entries) {
        // A line break in a value becomes a newline plus a tab, i.e. a continuation line: "a\nb"
        // is written as "key = a" followed by "\tb".
        out += key + QStringLiteral(" = ") + QString(value).replace('\n', QStringLiteral("\n\t")) +
               QLatin1Char('\n');
    }
    out += QLatin1Char('\n');
}

}  // namespace

const Settings::Section* Settings::find_section(const QString& name) const {
    const auto it = section_index_.constFind(name);
    // A pointer into sections_, no longer valid once append_section grows the vector.
    return it == section_index_.constEnd() ? nullptr : &sections_[*it];
}

Settings::Section& Settings::append_section(const QString& name) {
    sections_.push_back(Section{name, {}});
    // The index of the element just pushed; sections are never removed, so indices stay valid.
    section_index_.insert(name, sections_.size() - 1);
    return sections_.back();
}

Settings::Section* Settings::find_section(const QString& name) {
    return const_cast<Section*>(static_cast<const Settings*>(this)->find_section(name));
}

QString Settings::text() const {
    QString out;
    // DEFAULT comes first, and only when it has entries.
    if (!defaults_.empty()) write_section(out, default_section, defaults_);
    for (const Section& s : sections_) write_section(out, s.name, s.entries);
    return out;
}

void Settings::write_file(const QString& path) const {
    const QByteArray bytes = text().toUtf8();
    try {
        common::write_file_atomically(QFile::encodeName(path).toStdString(),
                                      std::string_view(bytes.constData(), bytes.size()));
    } catch (const common::FileError& e) {
        throw Error(QStringLiteral("cannot write the settings file %1: %2 (the file is unchanged)")
                        .arg(path, QString::fromStdString(e.cause())));
    }
}

QStringList Settings::sections() const {
    QStringList names;
    for (const Section& s : sections_) names << s.name;
    return names;
}

bool Settings::has_section(const QString& section) const { return find_section(section); }

void Settings::add_section(const QString& section) {
    // DEFAULT cannot be added as an ordinary section.
    if (section == default_section || find_section(section)) {
        throw Error(QStringLiteral("section [%1] exists already").arg(section));
    }
    Settings probe;
    try {
        probe.read_text(QLatin1Char('[') + section + QStringLiteral("]\n"));
    } catch (const Error&) {
        // A probe: a name that does not read back fails the check below, with our message.
    }
    // The name must read back from its own header as exactly one section of that name; otherwise
    // it is refused.
    if (probe.sections() != QStringList{section}) {
        throw Error(
            QStringLiteral("'%1' cannot be a section name of the settings file").arg(section));
    }
    append_section(section);
}

QStringList Settings::keys(const QString& section) const {
    const Section* s = find_section(section);
    if (!s) throw Error(QStringLiteral("设置中没有节 [%1]").arg(section));
    QStringList names;
    names.reserve(int(s->entries.size() + defaults_.size()));
    for (const auto& entry : s->entries) names << entry.first;
    for (const auto& entry : defaults_) {
        // Default keys that the section itself has are not listed twice.
        if (!s->entries.find(entry.first)) names << entry.first;
    }
    return names;
}

bool Settings::has_key(const QString& section, const QString& key) const {
    const QString k = key.toLower();
    // An empty section name means DEFAULT.
    if (section.isEmpty() || section == default_section) return defaults_.find(k);
    const Section* s = find_section(section);
    return s && (s->entries.find(k) || defaults_.find(k));
}

QString Settings::lookup(const QString& section, const QString& key, bool& found) const {
    const Section* s = find_section(section);
    // DEFAULT has no Section; s is then null and only defaults_ are searched.
    if (!s && section != default_section) {
        found = false;
        return QString();
    }
    const QString k = key.toLower();
    const QString* value = s ? s->entries.find(k) : nullptr;
    if (!value) value = defaults_.find(k);
    found = value;
    return value ? *value : QString();
}

QString Settings::raw(const QString& section, const QString& key) const {
    bool found = false;
    const QString value = lookup(section, key, found);
    if (!found) {
        // Tells a missing section apart from a missing key for the message.
        if (!find_section(section) && section != default_section) {
            throw Error(QStringLiteral("设置中没有节 [%1]").arg(section));
        }
        throw Error(QStringLiteral("设置的节 [%2] 中没有键 %1").arg(key.toLower(), section));
    }
    return value;
}

QString Settings::get(const QString& section, const QString& key) const {
    const QString value = raw(section, key);
    // References resolve through lookup, within the same section and falling back to DEFAULT.
    return interpolate(section, key.toLower(), value, [&](const QString& name, QString& out) {
        bool found = false;
        out = lookup(section, name, found);
        return found;
    });
}

QString Settings::get(const QString& section, const QString& key, const QString& fallback) const {
    bool found = false;
    lookup(section, key, found);
    // Only a missing section or key gives the fallback; a bad reference still throws.
    return found ? get(section, key) : fallback;
}

void Settings::set(const QString& section, const QString& key, const QString& value) {
    const QString k = key.toLower();
    // An empty value skips the "%" check.
    if (!value.isEmpty()) check_percent_syntax(section, k, value);
    Entries* entries = nullptr;
    if (section.isEmpty() || section == default_section) {
        entries = &defaults_;
    } else if (Section* s = find_section(section)) {
        entries = &s->entries;
    } else {
        throw Error(QStringLiteral("cannot store key '%1': the settings have no section [%2]")
                        .arg(k, section));
    }
    // The written form must read back as this key and value.
    Settings probe;
    // The lower-cased key, in a one-entry probe section.
    probe.append_section(QStringLiteral("probe")).entries.set(k, value);
    Settings back;
    try {
        back.read_text(probe.text());
    } catch (const Error&) {
        // A probe: text that does not read back fails the check below, with our message.
    }
    // The probe must read back as exactly one key with the same raw value; has_section is checked
    // first because keys() throws on a missing section.
    if (!back.has_section(QStringLiteral("probe")) ||
        back.keys(QStringLiteral("probe")) != QStringList{k} ||
        back.raw(QStringLiteral("probe"), k) != value) {
        throw Error(QStringLiteral("cannot store key '%1' in section [%2]: the settings file "
                                   "could not hold the value '%3' as it is (blanks at the start "
                                   "or end of a line, a line that would read as a comment, or "
                                   "a key that is not a plain name)")
                        .arg(k, section, value));
    }
    // Stored only after every check has passed, so a throw leaves the settings untouched.
    entries->set(k, value);
}

QString escape_percent(const QString& text) {
    // E.g. "50%" becomes "50%%", which get() turns back into "50%".
    return QString(text).replace(QLatin1Char('%'), QStringLiteral("%%"));
}

}  // namespace settings
