// Storing values, the written form, and reading and writing files.
#include "settings/settings.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <string>

using settings::Error;
using settings::Settings;

namespace {

// The sample mixes a capitalised key, a colon separator with extra blanks, comments and a line of
// blanks, so the written form shows each of them normalised.
const char* const sample =
    "# settings\n"
    "[maze]\n"
    "Primary=world/primary.world\n"
    "junior :  world/junior.world\n"
    "\n"
    "; robot models\n"
    "[robot]\n"
    "primary = models/micromouse.urdf\n"
    "  \n"
    "[system]\n"
    "flag = 0\n";

// Comments and the blank-only line are dropped, keys are lower-cased and written as "key = value",
// and every section ends with one empty line, the last one included.
TEST(Write, WrittenForm) {
    Settings s;
    s.read_text(sample);
    EXPECT_EQ(s.text().toStdString(),
              "[maze]\n"
              "primary = world/primary.world\n"
              "junior = world/junior.world\n"
              "\n"
              "[robot]\n"
              "primary = models/micromouse.urdf\n"
              "\n"
              "[system]\n"
              "flag = 0\n"
              "\n");
}

// [DEFAULT] is written first wherever it stood in the file. An empty value keeps the blank after
// "=".
TEST(Write, DefaultSectionFirstAndEmptyValue) {
    Settings s;
    s.read_text("[a]\nk =\n[DEFAULT]\nd = 1\n");
    EXPECT_EQ(s.text().toStdString(), "[DEFAULT]\nd = 1\n\n[a]\nk = \n\n");
}

// "PRIMARY" replaces the existing primary in place because key lookup ignores case. The new key
// goes after junior, before the empty line that ends [maze].
TEST(Set, ReplacesInPlaceAndAppendsNewKeys) {
    Settings s;
    s.read_text(sample);
    s.set("maze", "PRIMARY", "/abs/p.world");
    s.set("maze", "university", "/abs/u.world");
    EXPECT_EQ(s.keys("maze"), (QStringList{"primary", "junior", "university"}));
    EXPECT_EQ(s.get("maze", "primary"), "/abs/p.world");
    EXPECT_NE(s.text().indexOf("junior = world/junior.world\nuniversity = /abs/u.world\n\n[robot]"),
              -1);
}

struct RejectCase {
    const char* name;
    const char* section;
    const char* key;
    const char* value;
};

class SetRejectTest : public testing::TestWithParam<RejectCase> {};

// A rejected store must leave the written text exactly as before.
TEST_P(SetRejectTest, StoresNothing) {
    const RejectCase& c = GetParam();
    Settings s;
    s.read_text(sample);
    const QString before = s.text();
    EXPECT_THROW(s.set(c.section, c.key, QString::fromUtf8(c.value)), Error);
    EXPECT_EQ(s.text(), before);
}

// The value cases cover lone or misused percent signs and line breaks that would read back
// differently: a next line starting with "#" or a blank, or a trailing break. The key cases cover
// keys holding a separator, a header form or a line break. The first case names a section the
// sample lacks.
INSTANTIATE_TEST_SUITE_P(
    Rejected, SetRejectTest,
    testing::Values(RejectCase{"missing_section", "threshold", "kp", "1"},
                    RejectCase{"lone_percent", "robot", "primary", "/m/50%.urdf"},
                    RejectCase{"percent_before_letter", "robot", "primary", "/m/%d.urdf"},
                    RejectCase{"line_reading_as_comment", "robot", "primary", "/m/a\n#b.urdf"},
                    RejectCase{"line_with_leading_blank", "robot", "primary", "/m/a\n b.urdf"},
                    RejectCase{"trailing_line_break", "robot", "primary", "/m/a.urdf\n"},
                    RejectCase{"key_with_separator", "robot", "a=b", "1"},
                    RejectCase{"key_like_header", "robot", "[x]", "1"},
                    RejectCase{"key_with_line_break", "robot", "a\nb", "1"}),
    [](const testing::TestParamInfo<RejectCase>& info) { return std::string(info.param.name); });

// Each line after the first is written with a leading tab. The empty line becomes a lone tab so it
// is not lost on read back. The "primary = evil" and "[maze]" lines therefore stay inside the
// value, and [maze] reads back with its original two keys.
TEST(Set, LineBreakGoesOutAsContinuationAndReadsBack) {
    Settings s;
    s.read_text(sample);
    const QString path = QString::fromUtf8("/home/u/a\nprimary = evil\n[maze]\n\nb.urdf");
    s.set("robot", "primary", path);
    EXPECT_NE(s.text().indexOf("primary = /home/u/a\n\tprimary = evil\n\t[maze]\n\t\n\tb.urdf\n"),
              -1);
    Settings back;
    back.read_text(s.text());
    EXPECT_EQ(back.get("robot", "primary"), path);
    EXPECT_EQ(back.keys("maze"), (QStringList{"primary", "junior"}));
}

// escape_percent doubles every "%", so the lone sign, the "%(x)s" and the trailing "%" all come
// back literally from get().
TEST(Set, EscapedPercentReadsBackAsTheSamePath) {
    const QString path = QString::fromUtf8("/home/u/100%/%(x)s/模型%.urdf");
    Settings s;
    s.read_text(sample);
    s.set("robot", "primary", settings::escape_percent(path));
    Settings back;
    back.read_text(s.text());
    EXPECT_EQ(back.get("robot", "primary"), path);
}

// set() on DEFAULT works with no such section in the text. A section added later sees the default
// key. add_section refuses a duplicate name, DEFAULT and a name holding a line break.
TEST(Set, DefaultSectionAndNewSection) {
    Settings s;
    s.set("DEFAULT", "k", "v");
    s.add_section("threshold");
    s.set("threshold", "kp", "2");
    EXPECT_EQ(s.get("threshold", "k"), "v");
    EXPECT_THROW(s.add_section("threshold"), Error);
    EXPECT_THROW(s.add_section("DEFAULT"), Error);
    EXPECT_THROW(s.add_section("a\nb"), Error);
}

// Each test gets its own temporary folder. content() returns a marker instead of empty bytes when
// the file cannot be opened, so a comparison fails visibly.
class FileTest : public testing::Test {
protected:
    QString path(const char* name) const { return dir.filePath(name); }
    static QByteArray content(const QString& p) {
        QFile f(p);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
    QTemporaryDir dir;
};

// The file holds exactly the UTF-8 form of text(), and reading it back gives the same text.
TEST_F(FileTest, WriteThenReadBack) {
    Settings s;
    s.read_text(QString::fromUtf8(sample));
    s.set("robot", "junior", QString::fromUtf8("/模型/r.urdf"));
    s.write_file(path("config.ini"));
    EXPECT_EQ(content(path("config.ini")), s.text().toUtf8());
    Settings back;
    back.read_file(path("config.ini"));
    EXPECT_EQ(back.text(), s.text());
}

// First a write into a missing folder must throw. Then the folder is made read-only for its owner,
// so the existing file cannot be replaced. The test is skipped when the folder stays writable.
TEST_F(FileTest, FailedWriteLeavesOldFile) {
    Settings s;
    s.read_text(sample);
    EXPECT_THROW(s.write_file(path("no/such/dir/config.ini")), Error);
    // A file that cannot be replaced stays as it was.
    QFile f(path("config.ini"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("old");
    f.close();
    QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    if (QFileInfo(dir.path()).isWritable()) GTEST_SKIP() << "running with rights to any folder";
    EXPECT_THROW(s.write_file(path("config.ini")), Error);
    // Write permission is restored before the check, so content() can read and the temporary
    // folder can be removed.
    QFile::setPermissions(dir.path(),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    EXPECT_EQ(content(path("config.ini")), "old");
}

TEST_F(FileTest, ReadFailures) {
    Settings s;
    EXPECT_THROW(s.read_file(path("missing.ini")), Error);
    QFile f(path("latin1.ini"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The lone byte 0xE9 is not valid UTF-8, so the read must fail with the message about
    // non-UTF-8 text instead of storing a garbled value.
    f.write("[maze]\nprimary = caf\xe9\n");
    f.close();
    try {
        s.read_file(path("latin1.ini"));
        FAIL() << "no error";
    } catch (const Error& e) {
        EXPECT_NE(std::string(e.what()).find("不是 UTF-8 文本"), std::string::npos) << e.what();
    }
}

}  // namespace
