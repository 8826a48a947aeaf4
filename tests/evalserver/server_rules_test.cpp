/*
 * Unit tests of the server's rules, called in-process rather than over HTTP: the user-name check,
 * the decoding of score forms, the reading of the command line and the data store. The store tests
 * use evaltest::TempDir for a fresh folder and read the files it writes straight from disk.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "data_store.h"
#include "score_form.h"
#include "server_options.h"
#include "server_process.h"
#include "user_name.h"

namespace fs = std::filesystem;
using namespace evalserver;

TEST(UserName, KeepsToOnePlainFileName) {
    // An empty text from user_name_problem means the name is accepted: dots inside a name and a
    // length of 128 bytes pass.
    for (const std::string& good : std::vector<std::string>{
             "alice", "张三", "a&b=c+d", ".hidden", "first last", "a..b", std::string(128, 'x')})
        EXPECT_EQ(user_name_problem(good), "") << good;
    for (const std::string& bad : std::vector<std::string>{
             "", ".", "..", "../x", "a/b", "/etc/passwd", "a\\b", "a\nb", std::string("a\0b", 3),
             "tab\there", "del\x7f", std::string(129, 'x')})
        EXPECT_NE(user_name_problem(bad), "") << bad;
}

TEST(ScoreForm, DecodesFieldsTheStandardWay) {
    const struct {
        const char* body;
        const char* user;
        const char* score;
    } cases[] = {
        {"username=alice&score=a%0Ab%0A", "alice", "a\nb\n"},
        {"username=a%26b%3Dc%2Bd+e&score=x", "a&b=c+d e", "x"},
        {"score=rec&username=%E5%90%8D%E5%AD%97", "名字", "rec"},  // in any order
        {"username=%27%22%24(x)&score=1e%2B16", "'\"$(x)", "1e+16"},
        {"username=a&other=1&score=b&&", "a", "b"},  // other fields and empty ones ignored
        {"username=%4&score=%zz%", "%4", "%zz%"},    // broken escapes stay as they are
        {"username=&score=", "", ""},
        {"username&score", "", ""},
    };
    for (const auto& c : cases) {
        const auto form = parse_score_form(c.body);
        ASSERT_TRUE(form) << c.body;
        EXPECT_EQ(form->username, c.user) << c.body;
        EXPECT_EQ(form->score, c.score) << c.body;
    }
    // An unencoded name cannot forge a second score: the field then comes twice.
    for (const char* bad : {"", "score=x", "user=a&score=x", "username=alice",
                            "username=x&score=FAKE&score=rec", "username=a&username=b&score=x"})
        EXPECT_FALSE(parse_score_form(bad)) << bad;
}

TEST(ServerOptions, ReadsTheCommandLine) {
    const ServerOptions plain = parse_server_options({"data"});
    EXPECT_EQ(plain.host, "127.0.0.1");
    EXPECT_EQ(plain.port, 8000);
    EXPECT_EQ(plain.data_dir, "data");
    EXPECT_TRUE(plain.cert_file.empty());

    const ServerOptions tls = parse_server_options(
        {"--port", "0", "--host", "::1", "--cert", "c.pem", "--key", "k.pem", "/srv/d"});
    EXPECT_EQ(tls.port, 0);
    EXPECT_EQ(tls.host, "::1");
    EXPECT_EQ(tls.cert_file, "c.pem");
    EXPECT_EQ(tls.key_file, "k.pem");
    EXPECT_EQ(tls.data_dir, "/srv/d");

    EXPECT_TRUE(parse_server_options({"--help"}).help);

    // Each must throw UsageError: a port outside 0 to 65535 or not wholly digits, a cert or key
    // without its partner, an unknown option, an empty host, or a wrong count of folders.
    const std::vector<std::vector<std::string>> wrong = {
        {},
        {"a", "b"},
        {"--port", "65536", "d"},
        {"--port", "-1", "d"},
        {"--port", "80x", "d"},
        {"--port", "", "d"},
        {"--port"},
        {"--cert", "c.pem", "d"},
        {"--key", "k.pem", "d"},
        {"--verbose", "d"},
        {"--host", "", "d"},
    };
    for (const auto& args : wrong) {
        std::string joined;
        for (const auto& a : args) joined += a + " ";
        EXPECT_THROW(parse_server_options(args), UsageError) << joined;
    }
}

TEST(DataStore, ReplacesArchivesAndAppendsScores) {
    evaltest::TempDir dir;
    DataStore store(dir.path() / "data");
    EXPECT_FALSE(store.has_archive("alice"));
    EXPECT_FALSE(store.read_archive("alice"));

    // Built with its length, 8, so the NUL byte inside stays part of the archive.
    const std::string first("PK\0\x01first", 8);
    store.write_archive("alice", first);
    EXPECT_TRUE(store.has_archive("alice"));
    EXPECT_EQ(store.read_archive("alice").value(), first);
    store.write_archive("alice", "second");
    EXPECT_EQ(store.read_archive("alice").value(), "second");
    // An empty archive still reads back as present, which differs from the empty result for a user
    // with none.
    store.write_archive("alice", "");
    EXPECT_EQ(store.read_archive("alice").value(), "");
    EXPECT_FALSE(store.has_archive("bob"));

    store.append_score("alice", "one\n");
    store.append_score("alice", "two\n");
    EXPECT_EQ(evaltest::read_file(dir.path() / "data/scores/alice.txt"), "one\ntwo\n");

    // Only the archive itself is left in the folder: no temporary files.
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir.path() / "data/archives"))
        names.push_back(entry.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"alice.zip"});
}

TEST(DataStore, RefusesNamesThatLeaveTheFolder) {
    evaltest::TempDir dir;
    DataStore store(dir.path() / "data");
    // Every operation refuses these names with InvalidUserName before touching the disk, so no
    // file appears outside the folders.
    for (const std::string bad : {"../escape", "..", "a/b", ""}) {
        EXPECT_THROW(store.write_archive(bad, "x"), InvalidUserName) << bad;
        EXPECT_THROW(store.has_archive(bad), InvalidUserName) << bad;
        EXPECT_THROW(store.read_archive(bad), InvalidUserName) << bad;
        EXPECT_THROW(store.append_score(bad, "x"), InvalidUserName) << bad;
    }
    EXPECT_FALSE(fs::exists(dir.path() / "data/escape.zip"));
    EXPECT_FALSE(fs::exists(dir.path() / "data/escape.txt"));
}

TEST(DataStore, ReportsAFolderThatCannotBeMade) {
    evaltest::TempDir dir;
    evaltest::write_file(dir.path() / "file", "x");
    try {
        // A plain file stands where the data folder should be made; the error text must name that
        // path.
        DataStore store(dir.path() / "file");
        FAIL() << "a file was taken as the data folder";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find((dir.path() / "file").string()), std::string::npos)
            << e.what();
    }
}
