// The file of score records not yet sent: its form, a broken or unreadable file, writes.
#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>
#include <string>

#include "evalclient/score_outbox.h"
#include "server_process.h"

namespace {

namespace fs = std::filesystem;
using evalclient::ScoreEntry;

const std::deque<ScoreEntry> entries = {
    {"Thu Dec 17 05:15:30 2026  Id:375\n~~~~~~~~~~record~~~~~~~~~~\nTouch       :0\n", "alice"},
    // What would read as the form's own lines, inside a record and a name.
    {"user 3\nabc\nrecord 1\nx\n", "a&b=c+d\n名字"},
    {"", ""},
    {"no line end", "bob"},
};

TEST(ScoreOutbox, RecordsComeBackAsTheyWent) {
    const std::string text = evalclient::encode_score_outbox(entries);
    EXPECT_EQ(text.rfind("score records not yet sent, format 1\nuser 5\nalice\nrecord 75\n", 0), 0u)
        << text;
    const evalclient::OutboxContent back = evalclient::decode_score_outbox(text);
    EXPECT_EQ(back.error, "");
    EXPECT_EQ(back.entries, entries);
    EXPECT_TRUE(
        evalclient::decode_score_outbox(evalclient::encode_score_outbox({})).entries.empty());
}

TEST(ScoreOutbox, ABrokenTextKeepsTheWholeRecordsBeforeTheFault) {
    const std::string text = evalclient::encode_score_outbox(entries);
    const std::string first = evalclient::encode_score_outbox({entries[0]});
    const struct {
        std::string text;
        std::size_t whole;
    } cases[] = {
        {"", 0},
        {"something else\n", 0},
        {text.substr(0, text.size() - 1), 3},  // cut inside the last record
        {text.substr(0, first.size() + 3), 1},
        {first + "user x\nalice\n", 1},
        {first + "user 99999999999999999999\n", 1},
        {first + "user 18446744073709551615\nab\n", 1},
        {first + "user 1\nab\n", 1},           // no line feed where the name should end
        {first + "user 1\na\nrecord 2\n", 1},  // a name without its record
        {first + "garbage", 1},
    };
    for (const auto& c : cases) {
        const evalclient::OutboxContent back = evalclient::decode_score_outbox(c.text);
        EXPECT_NE(back.error, "") << c.text;
        ASSERT_EQ(back.entries.size(), c.whole) << c.text;
        for (std::size_t i = 0; i < c.whole; ++i) EXPECT_EQ(back.entries[i], entries[i]);
    }
}

TEST(ScoreOutbox, WritesWholeAndGoesOnceEmpty) {
    evaltest::TempDir dir;
    const std::string path = (dir.path() / evalclient::score_outbox_file).string();
    const evalclient::OutboxLoad none = evalclient::load_score_outbox(path);
    EXPECT_TRUE(none.entries.empty());
    EXPECT_EQ(none.problem, "");
    EXPECT_TRUE(none.writable);

    evalclient::save_score_outbox(path, entries);
    EXPECT_EQ(evaltest::read_file(path), evalclient::encode_score_outbox(entries));
    const evalclient::OutboxLoad load = evalclient::load_score_outbox(path);
    EXPECT_EQ(load.entries, entries);
    EXPECT_EQ(load.problem, "");
    EXPECT_TRUE(fs::exists(path));  // a whole file stays until the queue changes

    evalclient::save_score_outbox(path, {});
    EXPECT_FALSE(fs::exists(path));
    evalclient::save_score_outbox(path, {});  // already gone: nothing to do
    EXPECT_TRUE(fs::is_empty(dir.path()));

    // A folder that is not there: the error names the file.
    const std::string lost = (dir.path() / "gone" / "x.txt").string();
    try {
        evalclient::save_score_outbox(lost, entries);
        ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find(lost), std::string::npos) << e.what();
    }
}

TEST(ScoreOutbox, ABrokenOrUnreadableFileIsMovedAsideWithEveryByte) {
    evaltest::TempDir dir;
    const fs::path path = dir.path() / evalclient::score_outbox_file;
    const std::string broken = evalclient::encode_score_outbox(entries).substr(
        0, evalclient::encode_score_outbox({entries[0]}).size() + 10);
    evaltest::write_file(path, broken);
    const evalclient::OutboxLoad load = evalclient::load_score_outbox(path.string());
    ASSERT_EQ(load.entries.size(), 1u);
    EXPECT_EQ(load.entries[0], entries[0]);
    EXPECT_NE(load.problem, "");
    EXPECT_TRUE(load.writable);
    ASSERT_NE(load.moved_to, "");
    EXPECT_EQ(load.moved_to.rfind(path.string() + ".broken-", 0), 0u) << load.moved_to;
    EXPECT_EQ(evaltest::read_file(load.moved_to), broken);
    EXPECT_FALSE(fs::exists(path));

    // The same second again: another name, the first one kept.
    evaltest::write_file(path, "x");
    const evalclient::OutboxLoad again = evalclient::load_score_outbox(path.string());
    EXPECT_NE(again.moved_to, load.moved_to);
    EXPECT_EQ(evaltest::read_file(load.moved_to), broken);
    EXPECT_EQ(evaltest::read_file(again.moved_to), "x");

    // A folder in its place cannot be read: moved aside too.
    fs::create_directories(path / "inner");
    const evalclient::OutboxLoad folder = evalclient::load_score_outbox(path.string());
    EXPECT_TRUE(folder.entries.empty());
    EXPECT_NE(folder.problem, "");
    EXPECT_TRUE(fs::is_directory(fs::path(folder.moved_to) / "inner"));

    // No name beside it can be had: the file stays as it is and is not written this run.
    const fs::path longest = dir.path() / std::string(250, 'q');
    evaltest::write_file(longest, broken);
    const evalclient::OutboxLoad stuck = evalclient::load_score_outbox(longest.string());
    EXPECT_FALSE(stuck.writable);
    EXPECT_EQ(stuck.moved_to, "");
    EXPECT_EQ(stuck.entries.size(), 1u);
    EXPECT_NE(stuck.problem.find("无法改名"), std::string::npos) << stuck.problem;
    EXPECT_EQ(evaltest::read_file(longest), broken);
}

}  // namespace
