#include "settings_interpolate.h"

#include "settings/settings.h"

#include <QHash>
#include <QRegularExpression>

#include <algorithm>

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

// One lookup's expansion. A key referenced again is expanded once: a value that names
// another key many times over, on several levels, costs its length, not the product of the
// repeats, and the length it reaches is bounded.
class Resolver {
public:
    Resolver(const QString& section, const QString& key, const QString& raw,
             const KeyLookup& lookup)
        : section_(section), key_(key), raw_(raw), lookup_(lookup) {}

    // Appends the expansion of `rest`, found `depth` levels deep, to `out`; returns how many
    // levels of references lie below it.
    int resolve(QString rest, int depth, QString& out) {
        if (depth > max_depth) too_deep();
        int below = 0;
        while (!rest.isEmpty()) {
            const int p = rest.indexOf(QLatin1Char('%'));
            if (p < 0) {
                append(out, rest);
                return below;
            }
            append(out, rest.left(p));
            rest = rest.mid(p);
            const QChar next = rest.size() > 1 ? rest.at(1) : QChar();
            if (next == QLatin1Char('%')) {
                append(out, QStringLiteral("%"));
                rest = rest.mid(2);
            } else if (next == QLatin1Char('(')) {
                const auto m =
                    reference_pattern().match(rest, 0, QRegularExpression::NormalMatch,
                                              QRegularExpression::AnchorAtOffsetMatchOption);
                if (!m.hasMatch()) {
                    throw Error(QStringLiteral("%1: bad reference '%2' (write '%(name)s', or "
                                               "'%%' for a percent sign)")
                                    .arg(where(section_, key_), rest));
                }
                const QString name = m.captured(1).toLower();
                rest = rest.mid(m.capturedEnd());
                below = std::max(below, reference(name, depth, out));
            } else {
                throw Error(QStringLiteral("%1: a '%' must be followed by '%' or '(', found "
                                           "'%2' (write '%%' for a percent sign)")
                                .arg(where(section_, key_), rest));
            }
        }
        return below;
    }

private:
    struct Expansion {
        QString text;
        int below;
    };

    // The value of `name` into `out`, for a reference `depth` levels deep; the levels used.
    int reference(const QString& name, int depth, QString& out) {
        QString value;
        if (!lookup_(name, value)) {
            throw Error(QStringLiteral("%1: '%2' refers to key '%3', which the section "
                                       "does not have")
                            .arg(where(section_, key_), raw_, name));
        }
        if (!value.contains(QLatin1Char('%'))) {
            append(out, value);
            return 0;
        }
        auto done = expanded_.constFind(name);
        if (done == expanded_.constEnd()) {
            Expansion e;
            e.below = resolve(value, depth + 1, e.text);
            done = expanded_.insert(name, e);
        } else if (depth + 1 + done->below > max_depth) {
            too_deep();
        }
        append(out, done->text);
        return 1 + done->below;
    }

    void append(QString& out, const QString& part) const {
        if (part.size() > max_interpolated_length - out.size()) {
            throw Error(QStringLiteral("%1: its references make the value longer than %2 "
                                       "characters; a reference repeated over and over? "
                                       "Correct the key in the settings file")
                            .arg(where(section_, key_), QString::number(max_interpolated_length)));
        }
        out += part;
    }

    [[noreturn]] void too_deep() const {
        throw Error(QStringLiteral("%1: references nested more than %2 levels deep (a loop?) "
                                   "in '%3'")
                        .arg(where(section_, key_), QString::number(max_depth), raw_));
    }

    const QString& section_;
    const QString& key_;
    const QString& raw_;
    const KeyLookup& lookup_;
    QHash<QString, Expansion> expanded_;
};

}  // namespace

QString interpolate(const QString& section, const QString& key, const QString& value,
                    const KeyLookup& lookup) {
    QString out;
    Resolver(section, key, value, lookup).resolve(value, 1, out);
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
                        .arg(where(section, key), value, QString::number(p)));
    }
}

}  // namespace settings
