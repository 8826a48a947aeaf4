// Reading settings text: sections, keys, values, references and read errors.
#include "settings/settings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using settings::Error;
using settings::Settings;

namespace {

// One read case. The key list of `section` must match exactly and in order, and a single key's raw
// value is checked on top of it.
struct ReadCase {
    const char* name;
    const char* text;
    const char* section;
    std::vector<std::string> keys;  // keys of `section` in order
    const char* key;                // one key of it ...
    const char* raw;                // ... and its stored value
};

class ReadTest : public testing::TestWithParam<ReadCase> {};

// raw() returns the stored text without resolving references. In keys_lower_cased the lookup key
// "PRIMARY" still finds "primary", so raw() matches keys without regard to case.
TEST_P(ReadTest, KeysAndValues) {
    const ReadCase& c = GetParam();
    Settings s;
    s.read_text(QString::fromUtf8(c.text));
    QStringList keys;
    for (const auto& k : c.keys) keys << QString::fromStdString(k);
    EXPECT_EQ(s.keys(c.section), keys);
    EXPECT_EQ(s.raw(c.section, c.key).toStdString(), c.raw);
}

// In continuation_lines, indented lines extend the value and empty lines inside it are kept. The
// two empty lines before "next" are dropped, giving "a\nb\n\nc". An indented comment inside a
// value is skipped, and an indented header is part of the value. A lone "\r" also ends a line.
// Keys from [DEFAULT] appear after the section's own keys.
INSTANTIATE_TEST_SUITE_P(
    Rules, ReadTest,
    testing::Values(
        ReadCase{"equals_and_colon",
                 "[maze]\nprimary = a.world\njunior:b.world\n",
                 "maze",
                 {"primary", "junior"},
                 "junior",
                 "b.world"},
        ReadCase{"blanks_around_separator_and_value",
                 "[maze]\n  primary \t=   a b  \n",
                 "maze",
                 {"primary"},
                 "primary",
                 "a b"},
        ReadCase{"file_order_kept",
                 "[maze]\ncollege = c\nprimary = p\n",
                 "maze",
                 {"college", "primary"},
                 "college",
                 "c"},
        ReadCase{"keys_lower_cased", "[maze]\nPrimary = p\n", "maze", {"primary"}, "PRIMARY", "p"},
        ReadCase{"first_separator_splits",
                 "[system]\nbase_server = http://h:80/x=1\n",
                 "system",
                 {"base_server"},
                 "base_server",
                 "http://h:80/x=1"},
        ReadCase{"comments_and_empty_lines",
                 "# head\n[maze]\n; note\n\n   # indented comment\nprimary = a # kept\n",
                 "maze",
                 {"primary"},
                 "primary",
                 "a # kept"},
        ReadCase{"continuation_lines",
                 "[s]\nk = a\n  b\n\n\tc\n\n\nnext = 1\n",
                 "s",
                 {"k", "next"},
                 "k",
                 "a\nb\n\nc"},
        ReadCase{
            "comment_inside_continuation", "[s]\nk = a\n  # c\n  b\n", "s", {"k"}, "k", "a\nb"},
        ReadCase{
            "indented_header_continues_value", "[s]\nk = a\n  [t]\n", "s", {"k"}, "k", "a\n[t]"},
        ReadCase{"empty_value", "[s]\nk =\n", "s", {"k"}, "k", ""},
        ReadCase{"crlf_and_cr_line_ends",
                 "[s]\r\nk = a\r\nj = b\rl = c",
                 "s",
                 {"k", "j", "l"},
                 "j",
                 "b"},
        ReadCase{"utf8_values", "[s]\nk = 迷宫 模型\n", "s", {"k"}, "k", "迷宫 模型"},
        ReadCase{"default_keys_seen_in_every_section",
                 "[DEFAULT]\nroot = /r\n[s]\nk = 1\n",
                 "s",
                 {"k", "root"},
                 "root",
                 "/r"}),
    [](const testing::TestParamInfo<ReadCase>& info) { return std::string(info.param.name); });

// Section names keep their case, so "maze" and "Maze" are two sections and neither is found as
// "MAZE", unlike keys.
TEST(Read, SectionNamesAreCaseSensitive) {
    Settings s;
    s.read_text("[maze]\na = 1\n[Maze]\na = 2\n");
    EXPECT_EQ(s.sections(), (QStringList{"maze", "Maze"}));
    EXPECT_EQ(s.get("Maze", "a"), "2");
    EXPECT_FALSE(s.has_section("MAZE"));
}

// message_part only has to occur somewhere in the error text, so the tests pin the file name, the
// line number and the wording without matching the whole message.
struct ErrorCase {
    const char* name;
    const char* text;
    const char* message_part;
};

class ReadErrorTest : public testing::TestWithParam<ErrorCase> {};

// FAIL() returns from the test body at once, so the catch only ever sees an Error thrown by
// read_text. The path given here appears at the start of the message, as the repeated_section case
// shows.
TEST_P(ReadErrorTest, FailsWithLine) {
    Settings s;
    try {
        s.read_text(GetParam().text, "./config.ini");
        FAIL() << "no error";
    } catch (const Error& e) {
        EXPECT_NE(std::string(e.what()).find(GetParam().message_part), std::string::npos)
            << e.what();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Errors, ReadErrorTest,
    testing::Values(ErrorCase{"repeated_section", "[a]\nx = 1\n[b]\n[a]\n",
                              "./config.ini 第 4 行：节 [a] 出现了第二次"},
                    ErrorCase{"repeated_key_any_case", "[a]\nx = 1\nX = 2\n",
                              "第 3 行：键 x 在节 [a] 中出现了第二次"},
                    ErrorCase{"entry_before_first_section", "x = 1\n[a]\n",
                              "第 1 行：“x = 1”在第一个节标题（例如 [maze]）之前"},
                    ErrorCase{"line_without_separator", "[a]\nx = 1\njunk\n",
                              "第 3 行：“junk”既不是节标题，也不是“键 = 值”的行"},
                    ErrorCase{"empty_key", "[a]\n= 1\n", "第 2 行：“= 1”既不是"},
                    ErrorCase{"empty_brackets", "[a]\n[]\n", "第 2 行：“[]”既不是"}),
    [](const testing::TestParamInfo<ErrorCase>& info) { return std::string(info.param.name); });

// A failed read is not undone. Everything before the error stays, including the continuation added
// to maze's primary, and the first value of a repeated key wins: robot's primary keeps "r", not
// "s".
TEST(Read, FailedReadKeepsWhatWasRead) {
    Settings s;
    EXPECT_THROW(s.read_text("[maze]\nprimary = p\n  more\n[robot]\nprimary = r\nprimary = s\n"),
                 Error);
    EXPECT_EQ(s.get("maze", "primary"), "p\nmore");
    EXPECT_EQ(s.get("robot", "primary"), "r");
    // A line that is not INI at all spoils the read but not the lines after it.
    Settings t;
    // Reading goes on past a line it cannot parse, so "x = 1" after "junk" is still stored even
    // though the read throws.
    EXPECT_THROW(t.read_text("[a]\njunk\nx = 1\n"), Error);
    EXPECT_EQ(t.get("a", "x"), "1");
}

struct GetCase {
    const char* name;
    const char* text;  // section [s]
    const char* key;
    const char* value;  // nullptr: the lookup fails
};

class GetTest : public testing::TestWithParam<GetCase> {};

TEST_P(GetTest, References) {
    const GetCase& c = GetParam();
    Settings s;
    // Every case is prefixed with a [DEFAULT] section, so references can reach a default key such
    // as home.
    s.read_text(QStringLiteral("[DEFAULT]\nhome = /home/u\n[s]\n") + c.text);
    if (c.value) {
        EXPECT_EQ(s.get("s", c.key).toStdString(), c.value);
    } else {
        EXPECT_THROW(s.get("s", c.key), Error);
    }
}

// Reference names are lower-cased like keys, so %(DIR)s finds dir. In repeated_references b
// becomes "x-x", so a becomes "x-x" "x-x" "." "x" = "x-xx-x.x". In the last case a is level 1, x
// level 2 and l2 level 3, so l10 is level 11. Depth is counted along each path, so a key that
// resolves within the limit on one path still fails when reached deeper on another.
INSTANTIATE_TEST_SUITE_P(
    Interpolation, GetTest,
    testing::Values(GetCase{"plain", "k = a/b\n", "k", "a/b"},
                    GetCase{"doubled_percent", "k = 50%%\n", "k", "50%"},
                    GetCase{"reference", "dir = /w\nk = %(dir)s/a.world\n", "k", "/w/a.world"},
                    GetCase{"reference_upper_case", "dir = /w\nk = %(DIR)s\n", "k", "/w"},
                    GetCase{"reference_to_default", "k = %(home)s/x\n", "k", "/home/u/x"},
                    GetCase{"nested", "a = %(b)s1\nb = %(c)s2\nc = 3\n", "a", "321"},
                    GetCase{"lone_percent", "k = 50%\n", "k", nullptr},
                    GetCase{"percent_before_letter", "k = %d\n", "k", nullptr},
                    GetCase{"unclosed_reference", "k = %(a\n", "k", nullptr},
                    GetCase{"missing_reference", "k = %(nope)s\n", "k", nullptr},
                    GetCase{"reference_loop", "a = %(b)s\nb = %(a)s\n", "a", nullptr},
                    GetCase{"repeated_references", "a = %(b)s%(b)s.%(c)s\nb = %(c)s-%(c)s\nc = x\n",
                            "a", "x-xx-x.x"},
                    // Ten levels, as deep as references go; reached again at level 11 via x.
                    GetCase{"deepest_reference_reused",
                            "a = %(l2)s\nl2 = %(l3)s\nl3 = %(l4)s\nl4 = %(l5)s\n"
                            "l5 = %(l6)s\nl6 = %(l7)s\nl7 = %(l8)s\nl8 = %(l9)s\n"
                            "l9 = %(l10)s\nl10 = %%\n",
                            "a", "%"},
                    GetCase{"reused_reference_too_deep",
                            "a = %(l9)s%(x)s\nx = %(l2)s\nl2 = %(l3)s\nl3 = %(l4)s\n"
                            "l4 = %(l5)s\nl5 = %(l6)s\nl6 = %(l7)s\nl7 = %(l8)s\n"
                            "l8 = %(l9)s\nl9 = %(l10)s\nl10 = %%\n",
                            "a", nullptr}),
    [](const testing::TestParamInfo<GetCase>& info) { return std::string(info.param.name); });

// Keys that name the next one ten times over, ten levels deep: 500 bytes that would expand
// past a gigabyte, or, where the last one is empty, to nothing after ten billion references.
TEST(Get, ReferencesThatMultiplyAreBounded) {
    // Runs once with a ten-character last value and once with an empty one. The first must fail
    // with a size error, and the second must succeed and give an empty result.
    for (const char* last : {"xxxxxxxxxx", ""}) {
        QString text = "[s]\n";
        // Levels 0 to 8 each hold ten references to the next level, for example "k0 =
        // %(k1)s%(k1)s..." with ten copies.
        for (int level = 0; level < 9; ++level)
            text += QString("k%1 = %2\n")
                        .arg(level)
                        .arg(QString("%(k%1)s").arg(level + 1).repeated(10));
        text += QString("k9 = %1\n").arg(last);
        Settings s;
        s.read_text(text);
        // Tests for the empty string in the second pass, where every expansion is empty.
        if (*last == 0) {
            EXPECT_EQ(s.get("s", "k0"), "");
            continue;
        }
        try {
            s.get("s", "k0");
            ADD_FAILURE() << "expanded a value of 10^10 characters";
        } catch (const Error& e) {
            // The message must name the section and key whose lookup was asked for, k0, and
            // contain the limit wording.
            EXPECT_NE(std::string(e.what()).find("节 [s] 的键 k0"), std::string::npos) << e.what();
            EXPECT_NE(std::string(e.what()).find("超过"), std::string::npos) << e.what();
        }
        // k5 is four levels above k9, so it expands to 10 × 10 × 10 × 10 = 10000 copies of the
        // ten-character k9, which is 100000 characters and still within the bound.
        EXPECT_EQ(s.get("s", "k5").size(), 10000 * 10);  // within the bound: expanded whole
    }
}

// Values of a million characters: references, doubled percent signs and plain text, many
// times over, expand whole; a store checks such a value whole too.
TEST(Get, LongValuesExpandWhole) {
    // With n = 200000: 200000 references to x give 400000 characters. 400000 "%%" pairs give
    // 400000 signs. 100000 copies of "a%%b%(X)s" give "a%bab" 100000 times. One million "c"
    // characters stay as they are.
    const int n = 200000;
    const struct {
        QString value, expanded;
    } cases[] = {
        {QString("%(x)s").repeated(n), QString("ab").repeated(n)},
        {QString("%%").repeated(n * 2), QString("%").repeated(n * 2)},
        {QString("a%%b%(X)s").repeated(n / 2), QString("a%bab").repeated(n / 2)},
        {QString("c").repeated(n * 5), QString("c").repeated(n * 5)},
    };
    for (const auto& c : cases) {
        Settings s;
        s.read_text("[s]\nx = ab\nv = " + c.value + "\n");
        // EXPECT_TRUE on == keeps a failure from printing megabyte strings. Only the first 20
        // characters of the value identify the case.
        EXPECT_TRUE(s.get("s", "v") == c.expanded) << c.value.left(20).toStdString();
        // set() checks the long value too. Afterwards the stored value must resolve to the same
        // text as the one read from file.
        s.set("s", "w", c.value);
        EXPECT_TRUE(s.get("s", "w") == c.expanded) << c.value.left(20).toStdString();
    }
    // A lone "%" at the end of a long value: found where it stands once the references and
    // doubled signs are taken out.
    Settings s;
    s.read_text("[s]\nx = ab\n");
    try {
        // After the references and doubled signs are taken out, 200000 "b" characters remain,
        // followed by the lone "%". Counted from zero, the sign is at 200000, which is the
        // position the message must report. This is the same zero-based count configparser reports
        // in the percent oracle test.
        s.set("s", "v", QString("b").repeated(n) + QString("%(x)s%%").repeated(n) + "%");
        ADD_FAILURE() << "stored a lone '%'";
    } catch (const Error& e) {
        EXPECT_NE(std::string(e.what()).find("在第 200000 个字符"), std::string::npos)
            << std::string(e.what()).substr(0, 100);
    }
    // A rejected store leaves no key behind.
    EXPECT_FALSE(s.has_key("s", "v"));
}

// Without a fallback, a missing section or key throws, and so does keys() for a missing section.
// With a third argument, get() returns that fallback even when the whole section is missing. The
// key lookup is case-insensitive.
TEST(Get, MissingSectionOrKey) {
    Settings s;
    s.read_text("[system]\nbase_server = http://127.0.0.1:8000\n");
    EXPECT_THROW(s.get("maze", "primary"), Error);
    EXPECT_THROW(s.get("system", "flag"), Error);
    EXPECT_THROW(s.keys("maze"), Error);
    EXPECT_EQ(s.get("system", "flag", "0"), "0");
    EXPECT_EQ(s.get("nosection", "flag", "0"), "0");
    EXPECT_EQ(s.get("system", "BASE_SERVER", "x"), "http://127.0.0.1:8000");
}

}  // namespace
