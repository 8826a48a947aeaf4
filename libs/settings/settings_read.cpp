// Reading INI text with configparser's rules.
#include "settings/settings.h"

#include <QFile>
#include <QSet>
#include <QStringDecoder>

#include <map>

#include "common/file_io.h"

namespace settings {

namespace {

// Lines as a text-mode reader sees them: "\n", "\r\n" and "\r" end a line.
QStringList split_lines(const QString& text) {
    QStringList lines;
    QString current;
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('\n') || c == QLatin1Char('\r')) {
            lines << current;
            current.clear();
            // "\r\n" ends one line, not two: "a\r\nb\rc" gives a, b, c.
            if (c == QLatin1Char('\r') && i + 1 < text.size() && text.at(i + 1) == '\n') ++i;
        } else {
            current += c;
        }
    }
    // Text ending in a line break adds no empty last line: "a\n" gives just "a".
    if (!current.isEmpty()) lines << current;
    return lines;
}

// Counts whitespace characters, so a tab counts as one, the same as a space.
int indent_of(const QString& line) {
    int i = 0;
    while (i < line.size() && line.at(i).isSpace()) ++i;
    return i;
}

// Only the right end is trimmed: blank lines that trail a value are dropped, and its inner lines
// keep their text.
QString right_trimmed(QString s) {
    int end = s.size();
    while (end > 0 && s.at(end - 1).isSpace()) --end;
    s.truncate(end);
    return s;
}

QString at_line(const QString& source, int lineno) {
    return QStringLiteral("%1 第 %2 行").arg(source, QString::number(lineno));
}

}  // namespace

void Settings::read_text(const QString& text, const QString& source) {
    // Section indices of 0 and up point into sections_; the two negative values mark "no header
    // yet" and the default section.
    constexpr int no_section = -2;
    constexpr int defaults = -1;
    // Lines of each value read so far, joined into the entries at the end (or before a
    // failure, so that what was read is usable).
    std::map<std::pair<int, size_t>, QStringList> pending;
    auto join = [&] {
        for (auto& [where, lines] : pending) {
            Entries& entries = where.first == defaults ? defaults_ : sections_[where.first].entries;
            // Lines {"a", "", ""} join to "a\n\n", then trim to "a".
            entries.value_at(where.second) = right_trimmed(lines.join(QLatin1Char('\n')));
        }
        pending.clear();
    };
    auto fail = [&](const QString& what) {
        // Values gathered so far are stored before the throw, so a failed read leaves them usable.
        join();
        throw Error(what);
    };

    QSet<QString> sections_read;
    // The newline cannot occur inside a name read from one line, so section and key never run
    // together.
    QSet<QString> keys_read;  // "section\nkey"
    int section = no_section;
    QString section_name;
    QStringList* value_lines = nullptr;  // the value that deeper lines continue
    int indent_level = 0;
    QStringList bad_lines;

    const QStringList lines = split_lines(text);
    for (int i = 0; i < lines.size(); ++i) {
        const int lineno = i + 1;
        const QString& line = lines.at(i);
        const QString stripped = line.trimmed();
        const bool comment =
            stripped.startsWith(QLatin1Char('#')) || stripped.startsWith(QLatin1Char(';'));
        if (comment || stripped.isEmpty()) {
            // An empty line inside a value belongs to it; a comment line is skipped.
            if (!comment && value_lines) value_lines->append(QString());
            continue;
        }
        const int indent = indent_of(line);
        // A line continues the current value only when it is indented deeper than the line that
        // started that value.
        if (section != no_section && value_lines && indent > indent_level) {
            value_lines->append(stripped);
            continue;
        }
        // Every line that is not a continuation sets the depth that later lines must exceed.
        indent_level = indent;

        const int close = stripped.lastIndexOf(QLatin1Char(']'));
        // close >= 2 requires at least one character between the brackets: "[]" has close 1 and is
        // not a header, "[a]" has close 2.
        if (stripped.startsWith(QLatin1Char('[')) && close >= 2) {
            section_name = stripped.mid(1, close - 1);
            value_lines = nullptr;
            // A section known before this text is reused, but a second header for it within the
            // same text fails.
            if (const Section* s = find_section(section_name)) {
                if (sections_read.contains(section_name)) {
                    fail(QStringLiteral("%1：节 [%2] 出现了第二次")
                             .arg(at_line(source, lineno), section_name));
                }
                section = int(s - sections_.data());
                sections_read.insert(section_name);
            } else if (section_name == default_section) {
                section = defaults;
            } else {
                append_section(section_name);
                section = int(sections_.size()) - 1;
                sections_read.insert(section_name);
            }
            continue;
        }
        if (section == no_section) {
            fail(QStringLiteral("%1：“%2”在第一个节标题（例如 [maze]）之前")
                     .arg(at_line(source, lineno), stripped));
        }
        int delimiter = -1;
        // The first "=" or ":" wins: "a:b=c" gives key "a" and value "b=c".
        for (int k = 0; k < stripped.size(); ++k) {
            if (stripped.at(k) == QLatin1Char('=') || stripped.at(k) == QLatin1Char(':')) {
                delimiter = k;
                break;
            }
        }
        const QString key =
            delimiter < 0 ? QString() : stripped.left(delimiter).trimmed().toLower();
        if (key.isEmpty()) {
            // Bad lines are gathered rather than thrown at once, so every one of them is reported
            // after the whole text is read.
            bad_lines << QStringLiteral("%1：“%2”既不是节标题，也不是“键 = 值”的行")
                             .arg(at_line(source, lineno), stripped);
            // A line such as "= x" ends the current value. A line with no delimiter leaves the
            // value open for deeper lines.
            if (delimiter >= 0) value_lines = nullptr;
            continue;
        }
        const QString read_id = section_name + QLatin1Char('\n') + key;
        if (keys_read.contains(read_id)) {
            fail(QStringLiteral("%1：键 %2 在节 [%3] 中出现了第二次")
                     .arg(at_line(source, lineno), key, section_name));
        }
        keys_read.insert(read_id);
        Entries& entries = section == defaults ? defaults_ : sections_[section].entries;
        const size_t index = entries.position(key);
        // The pending slot starts from this line's text, and deeper lines extend it.
        value_lines = &pending[{section, index}];
        *value_lines = QStringList{stripped.mid(delimiter + 1).trimmed()};
    }
    join();
    // Values are joined first, so the good lines take effect even when bad lines are reported.
    if (!bad_lines.isEmpty()) throw Error(bad_lines.join(QLatin1Char('\n')));
}

// Returns the raw bytes, so a caller can later compare the disk copy against exactly what was
// read.
QByteArray Settings::read_file(const QString& path) {
    std::string bytes;
    try {
        bytes = common::read_whole_file(QFile::encodeName(path).toStdString());
    } catch (const common::FileError& e) {
        throw Error(QStringLiteral("无法读取设置文件 %1（%2）")
                        .arg(path, QString::fromStdString(e.cause())));
    }
    QByteArray content = QByteArray::fromStdString(bytes);
    QStringDecoder decode(QStringDecoder::Utf8);
    const QString text = decode(content);
    // A file that is not valid UTF-8 is refused before parsing, and the settings stay as they
    // were.
    if (decode.hasError()) {
        throw Error(QStringLiteral("设置文件 %1 不是 UTF-8 文本").arg(path));
    }
    read_text(text, path);
    return content;
}

}  // namespace settings
