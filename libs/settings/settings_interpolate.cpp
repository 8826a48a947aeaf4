#include "settings_interpolate.h"

#include "settings/settings.h"

#include <QRegularExpression>

namespace settings {

namespace {

constexpr int max_depth = 10;

const QRegularExpression& reference_pattern() {
    static const QRegularExpression re(QStringLiteral("%\\(([^)]+)\\)s"));
    return re;
}

QString where(const QString& section, const QString& key) {
    return QStringLiteral("key '%1' in section '%2'").arg(key, section);
}

void resolve(const QString& section, const QString& key, const QString& raw, QString rest,
             const KeyLookup& lookup, int depth, QString& out) {
    if (depth > max_depth) {
        throw Error(QStringLiteral("%1: references nested more than %2 levels deep (a loop?) "
                                   "in '%3'")
                        .arg(where(section, key))
                        .arg(max_depth)
                        .arg(raw));
    }
    while (!rest.isEmpty()) {
        const int p = rest.indexOf(QLatin1Char('%'));
        if (p < 0) {
            out += rest;
            return;
        }
        out += rest.left(p);
        rest = rest.mid(p);
        const QChar next = rest.size() > 1 ? rest.at(1) : QChar();
        if (next == QLatin1Char('%')) {
            out += QLatin1Char('%');
            rest = rest.mid(2);
        } else if (next == QLatin1Char('(')) {
            const auto m = reference_pattern().match(rest, 0, QRegularExpression::NormalMatch,
                                                     QRegularExpression::AnchorAtOffsetMatchOption);
            if (!m.hasMatch()) {
                throw Error(QStringLiteral("%1: bad reference '%2' (write '%(name)s', or '%%' "
                                           "for a percent sign)")
                                .arg(where(section, key), rest));
            }
            const QString name = m.captured(1).toLower();
            rest = rest.mid(m.capturedEnd());
            QString value;
            if (!lookup(name, value)) {
                throw Error(QStringLiteral("%1: '%2' refers to key '%3', which the section "
                                           "does not have")
                                .arg(where(section, key), raw, name));
            }
            if (value.contains(QLatin1Char('%'))) {
                resolve(section, key, raw, value, lookup, depth + 1, out);
            } else {
                out += value;
            }
        } else {
            throw Error(QStringLiteral("%1: a '%' must be followed by '%' or '(', found '%2' "
                                       "(write '%%' for a percent sign)")
                            .arg(where(section, key), rest));
        }
    }
}

}  // namespace

QString interpolate(const QString& section, const QString& key, const QString& value,
                    const KeyLookup& lookup) {
    QString out;
    resolve(section, key, value, value, lookup, 1, out);
    return out;
}

void check_percent_syntax(const QString& section, const QString& key, const QString& value) {
    QString rest = value;
    rest.remove(QStringLiteral("%%"));
    rest.remove(reference_pattern());
    const int p = rest.indexOf(QLatin1Char('%'));
    if (p >= 0) {
        throw Error(QStringLiteral("%1: cannot store '%2': a lone '%' (at %3 once '%%' and "
                                   "references are taken out); write '%%' for a percent sign")
                        .arg(where(section, key), value)
                        .arg(p));
    }
}

}  // namespace settings
