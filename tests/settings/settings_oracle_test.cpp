// Reads many generated settings texts with this library and with Python's configparser
// (whose rules the settings file follows) and compares what both make of them: failure or
// not, sections, keys, stored and resolved values, and the written form.
#include "settings/settings.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include "../support/child_death.h"

namespace {

const char* const python_reader = R"(
import configparser, io, json, sys
for path in sys.argv[1:]:
    cp = configparser.ConfigParser()
    try:
        with open(path, encoding='utf-8') as f:
            cp.read_file(f)
    except configparser.Error:
        print(json.dumps({'error': True}))
        continue
    sections = []
    for s in cp.sections():
        keys = []
        for k in cp.options(s):
            try:
                value = cp.get(s, k)
            except (configparser.Error, ValueError):
                value = None
            keys.append([k, cp.get(s, k, raw=True), value])
        sections.append([s, keys])
    out = io.StringIO()
    cp.write(out)
    print(json.dumps({'error': False, 'sections': sections, 'text': out.getvalue()}))
)";

const std::vector<const char*> fragments = {
    "[maze]",
    "[robot]",
    "[DEFAULT]",
    "[Maze]",
    "  [maze]",
    "[a]b]",
    "[]",
    "[ x ]",
    "primary = world/a.world",
    "Primary: b",
    "junior=c.world",
    "JUNIOR = d",
    "  more",
    "\tmore2",
    "    deeper",
    "",
    "   ",
    "# comment",
    "; comment",
    "  # indented comment",
    "k = 50%%",
    "k2 = %(primary)s/x",
    "k3 = %(nope)s",
    "bad = 5%",
    "loop = %(loop)s",
    "novalue",
    "= x",
    "x =",
    "key = a = b",
    "key:a:b",
    "dup = 1",
    "dup = 2",
    "  k = v",
    "迷宫 = 模型",
    "base_server = http://127.0.0.1:8000",
};

// Three texts in four start with a [maze] header, because rng() % 4 is non-zero for three of the
// four remainders. The other quarter starts with whatever fragment is drawn, which is often an
// entry before any section. Each text then gets 1 to 9 fragments. A fragment ends in "\r\n" when
// ending draws 0, one time in ten, and in "\n" otherwise.
QString generated_text(std::mt19937& rng) {
    std::uniform_int_distribution<int> count(1, 9), pick(0, int(fragments.size()) - 1);
    std::uniform_int_distribution<int> ending(0, 9);
    QString text = rng() % 4 ? "[maze]\n" : "";
    const int n = count(rng);
    for (int i = 0; i < n; ++i) {
        text += QString::fromUtf8(fragments[pick(rng)]);
        const int e = ending(rng);
        text += e == 0 ? "\r\n" : "\n";
    }
    return text;
}

// Builds a JSON object of the same shape the Python script prints, so the two can be compared as
// whole objects. A failed read yields only the error flag, because the script prints nothing else
// for it. This drops whatever was read before the error.
QJsonObject ours(const QString& path) {
    settings::Settings s;
    try {
        s.read_file(path);
    } catch (const settings::Error&) {
        return {{"error", true}};
    }
    QJsonArray sections;
    for (const QString& name : s.sections()) {
        QJsonArray keys;
        for (const QString& k : s.keys(name)) {
            QJsonValue value;
            try {
                // Only the resolved lookup may fail here. The raw value is fetched outside the
                // try, so raw must not throw for any key that keys() lists.
                value = s.get(name, k);
            } catch (const settings::Error&) {
                value = QJsonValue::Null;
            }
            keys.append(QJsonArray{k, s.raw(name, k), value});
        }
        sections.append(QJsonArray{name, keys});
    }
    return {{"error", false}, {"sections", sections}, {"text", s.text()}};
}

// Writes 1500 generated files and runs one Python process over all of them. It then compares the
// output line by line with what this library makes of each file, stopping after five mismatches so
// the failure report stays readable.
TEST(Oracle, SameAsConfigparser) {
    // Skips rather than fails on machines without python3, since configparser is the only
    // reference the texts are checked against.
    if (QStandardPaths::findExecutable("python3").isEmpty()) GTEST_SKIP() << "no python3";
    QTemporaryDir dir;
    // A fixed seed makes every run generate the same texts, so a mismatch reproduces.
    std::mt19937 rng(20240519);
    QStringList paths;
    for (int i = 0; i < 1500; ++i) {
        const QString path = dir.filePath(QStringLiteral("%1.ini").arg(i));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(generated_text(rng).toUtf8());
        paths << path;
    }
    QProcess python;
    test_support::die_with_test(python);
    python.start("python3", QStringList{"-c", python_reader} + paths);
    // The wait is bounded at 120000 ms. On timeout waitForFinished returns false and the test
    // stops here instead of reading partial output.
    ASSERT_TRUE(python.waitForFinished(120000));
    ASSERT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
    // Splitting on '\n' leaves one more element than printed lines, because the last line also
    // ends in '\n'. For 1500 printed lines this gives 1501 elements, hence ASSERT_GE rather than
    // equality.
    const QList<QByteArray> lines = python.readAllStandardOutput().split('\n');
    ASSERT_GE(lines.size(), paths.size());
    int failures = 0, read_ok = 0;
    for (int i = 0; i < paths.size() && failures < 5; ++i) {
        // QJsonObject equality ignores key order, so only the keys and values must agree, not how
        // each side built its object.
        const QJsonObject expected = QJsonDocument::fromJson(lines[i]).object();
        const QJsonObject actual = ours(paths[i]);
        if (!actual.value("error").toBool()) ++read_ok;
        if (expected != actual) {
            QFile f(paths[i]);
            f.open(QIODevice::ReadOnly);
            // The report shows the file text, configparser's JSON line and ours in compact JSON,
            // which is enough to rebuild the case by hand.
            ADD_FAILURE() << "text:\n"
                          << f.readAll().toStdString()
                          << "\nconfigparser: " << lines[i].toStdString() << "\nours: "
                          << QJsonDocument(actual).toJson(QJsonDocument::Compact).toStdString();
            ++failures;
        }
    }
    // The texts exercise both outcomes.
    EXPECT_GT(read_ok, 300);
    EXPECT_LT(read_ok, 1200);
    // Prints the count so the bounds above can be retuned when the generator changes.
    std::printf("%d of %d texts read without error\n", read_ok, int(paths.size()));
}

// The percent rules on their own, value by value: where a store finds a lone "%", and what a
// lookup makes of the value.
TEST(Oracle, PercentRulesSameAsConfigparser) {
    if (QStandardPaths::findExecutable("python3").isEmpty()) GTEST_SKIP() << "no python3";
    // For each value, set() tests whether configparser accepts it as a stored value. On a
    // ValueError, the last space-separated word of the message is taken as the position, and -1
    // means accepted. A fresh parser then reads the same value as file text and interpolates it,
    // giving null on failure. One JSON pair is printed per value.
    const char* const python_percent = R"(
import configparser, json, sys
head = '[s]\nx = X\na = A\na%b = AB\n'
for v in json.loads(sys.argv[1]):
    cp = configparser.ConfigParser()
    cp.read_string(head)
    try:
        cp.set('s', 'v', v)
        at = -1
    except ValueError as e:
        at = int(str(e).rsplit(' ', 1)[1])
    cp = configparser.ConfigParser()
    cp.read_string(head + 'v = ' + v + '\n')
    try:
        value = cp.get('s', 'v')
    except configparser.Error:
        value = None
    print(json.dumps([at, value]))
)";
    // Edge cases for percent handling: a doubled sign before a reference, reference names holding
    // "%" or "(" or nothing, missing or wrong conversion letters, trailing lone signs, and an
    // upper-case name.
    const QStringList values = {
        "%%(x)s", "%(a%%)s",  "%(a%b)s",   "%()s",        "%(x)",         "%(x)d",  "%%%",
        "%",      "a%(x)s%",  "%(x(y)s",   "%(x)s%(",     "%(x)s%%%(a)s", "%%%%",   "%(X)s",
        "%(x)ss", "%(nope)s", "%()s%(x)s", "50%%%(x)s%d", "%(x)s)s",      "%((x)s", "%(x)s%%(",
    };
    QProcess python;
    test_support::die_with_test(python);
    // The whole list goes over as one JSON argument, so values with "%", "(" or quotes reach
    // Python unchanged.
    python.start("python3", {"-c", python_percent,
                             QJsonDocument(QJsonArray::fromStringList(values)).toJson()});
    ASSERT_TRUE(python.waitForFinished(60000));
    ASSERT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
    const QList<QByteArray> lines = python.readAllStandardOutput().split('\n');
    ASSERT_GE(lines.size(), values.size());
    // This must stay equal to head in the Python script, since both sides start from the same four
    // lines. The key "a%b" lets "%(a%b)s" name an existing key.
    const QString head = "[s]\nx = X\na = A\na%b = AB\n";
    for (int i = 0; i < values.size(); ++i) {
        const QJsonArray expected = QJsonDocument::fromJson(lines[i]).array();
        settings::Settings s;
        s.read_text(head);
        // -1 stands for an accepted store, the same convention the script prints.
        int at = -1;
        try {
            s.set("s", "v", values[i]);
        } catch (const settings::Error& e) {
            const std::string what = e.what();
            const std::string mark = "在第 ";
            const auto p = what.find(mark);
            // The position is read from the library's message, after the fixed marker text that
            // precedes the number. If the marker is missing, the message layout has changed and
            // the test stops with the full message.
            ASSERT_NE(p, std::string::npos) << what;
            // std::stoi reads the leading digits after the marker and stops at the first
            // non-digit.
            at = std::stoi(what.substr(p + mark.size()));
        }
        // A separate object reads the value as file text, which bypasses set()'s checks, so the
        // lookup is tested even for values that set() refuses.
        settings::Settings r;
        r.read_text(head + "v = " + values[i] + "\n");
        QJsonValue value;
        try {
            value = r.get("s", "v");
        } catch (const settings::Error&) {
            value = QJsonValue::Null;
        }
        EXPECT_EQ(QJsonArray({at, value}), expected) << values[i].toStdString();
    }
}

}  // namespace
