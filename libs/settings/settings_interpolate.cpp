#include "settings_interpolate.h"

#include "settings/settings.h"

#include <QHash>

#include <algorithm>

namespace settings {

namespace {

constexpr int max_depth = 10;

// Where the reference "%(name)s" that starts at `p` (a "%") ends, or -1 when none starts
// there. A name is one character or more, none of them ")".
qsizetype reference_end(const QString& text, qsizetype p) {
    if (p + 1 >= text.size() || text.at(p + 1) != QLatin1Char('(')) return -1;
    const qsizetype close = text.indexOf(QLatin1Char(')'), p + 2);
    if (close <= p + 2 || close + 1 >= text.size() || text.at(close + 1) != QLatin1Char('s'))
        return -1;
    return close + 2;
}

QString where(const QString& section, const QString& key) {
    return QStringLiteral("节 [%2] 的键 %1").arg(key, section);
}

// One lookup's expansion. A key referenced again is expanded once: a value that names
// another key many times over, on several levels, costs its length, not the product of the
// repeats, and the length it reaches is bounded.
class Resolver {
public:
    Resolver(const QString& section, const QString& key, const QString& raw,
             const KeyLookup& lookup)
        : section_(section), key_(key), raw_(raw), lookup_(lookup) {}

    // Appends the expansion of `value`, found `depth` levels deep, to `out`; returns how many
    // levels of references lie below it. One pass over the value: each part is read where it
    // lies, never copied out first.
    int resolve(const QString& value, int depth, QString& out) {
        if (depth > max_depth) too_deep();
        int below = 0;
        const qsizetype n = value.size();
        qsizetype i = 0;
        while (i < n) {
            const qsizetype p = value.indexOf(QLatin1Char('%'), i);
            if (p < 0) {
                append(out, QStringView(value).mid(i));
                return below;
            }
            append(out, QStringView(value).mid(i, p - i));
            const QChar next = p + 1 < n ? value.at(p + 1) : QChar();
            if (next == QLatin1Char('%')) {
                append(out, u"%");
                i = p + 2;
            } else if (next == QLatin1Char('(')) {
                const qsizetype end = reference_end(value, p);
                if (end < 0) {
                    throw Error(QStringLiteral("%1：引用“%2”的写法不对（应写作 %(键名)s，"
                                               "百分号本身写作 %%）")
                                    .arg(where(section_, key_), value.mid(p)));
                }
                const QString name = value.mid(p + 2, end - p - 4).toLower();
                i = end;
                below = std::max(below, reference(name, depth, out));
            } else {
                throw Error(QStringLiteral("%1：% 后面必须是 % 或 (，这里却是“%2”"
                                           "（百分号本身写作 %%）")
                                .arg(where(section_, key_), value.mid(p)));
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
            throw Error(QStringLiteral("%1：“%2”引用了键 %3，但这一节没有这个键")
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

    void append(QString& out, QStringView part) const {
        if (part.size() > max_interpolated_length - out.size()) {
            throw Error(QStringLiteral("%1：引用展开后的值超过 %2 个字符（是不是一个引用被"
                                       "反复重复？）。请在设置文件中改正这个键")
                            .arg(where(section_, key_), QString::number(max_interpolated_length)));
        }
        out.append(part);
    }

    [[noreturn]] void too_deep() const {
        throw Error(QStringLiteral("%1：“%3”中的引用嵌套超过 %2 层（是不是循环引用？）")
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
    // As configparser checks a value before storing it: every "%%" taken out, then every
    // reference of what is left; a "%" that is still there is a lone one.
    QString rest = value;
    rest.remove(QStringLiteral("%%"));
    qsizetype removed = 0;  // of the references before `p`
    for (qsizetype p = rest.indexOf(QLatin1Char('%')); p >= 0;
         p = rest.indexOf(QLatin1Char('%'), p)) {
        const qsizetype end = reference_end(rest, p);
        if (end < 0) {
            throw Error(QStringLiteral("%1：无法保存“%2”：其中有单独的 %（去掉 %% 和引用后，"
                                       "在第 %3 个字符）；百分号本身写作 %%")
                            .arg(where(section, key), value, QString::number(p - removed)));
        }
        removed += end - p;
        p = end;
    }
}

}  // namespace settings
