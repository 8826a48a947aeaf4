// The file of score records not yet sent: its form, earlier and damaged forms, the journal's
// in-place notes, and files that cannot be read or changed.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "evalclient/score_file.h"
#include "evalclient/score_outbox.h"
#include "server_process.h"

namespace {

namespace fs = std::filesystem;
using evalclient::OutboxRecord;
using evalclient::OutboxState;

const std::vector<OutboxRecord> records = {
    {{"Thu Dec 17 05:15:30 2026  Id:375\n~~~~~~~~~~record~~~~~~~~~~\nTouch       :0\n", "alice"}},
    // What would read as the form's own lines, inside a record and a name.
    {{"user 3\nabc\nrecord 1\nx\nstate -\n", "a&b=c+d\n名字"}, false},
    {{"", ""}, true, OutboxState::kept},
    {{std::string("no line end, a NUL \0 inside", 27), std::string("bob\0evil", 8)}},
};

// The same records as an earlier version wrote them.
std::string format_1(const std::vector<OutboxRecord>& rs) {
    std::string text = "score records not yet sent, format 1\n";
    for (const OutboxRecord& r : rs)
        text += "user " + std::to_string(r.entry.username.size()) + "\n" + r.entry.username +
                "\nrecord " + std::to_string(r.entry.record.size()) + "\n" + r.entry.record + "\n";
    return text;
}

std::string crlf(const std::string& text) {
    std::string out;
    for (char c : text) out += c == '\n' ? std::string("\r\n") : std::string(1, c);
    return out;
}

std::vector<OutboxRecord> waiting_in(const std::vector<OutboxRecord>& rs) {
    std::vector<OutboxRecord> out;
    for (OutboxRecord r : rs) {
        r.state = OutboxState::waiting;
        r.in_score_file = true;
        out.push_back(r);
    }
    return out;
}

TEST(ScoreOutbox, RecordsComeBackAsTheyWentWithTheirStatesInPlace) {
    const std::string text = evalclient::encode_score_outbox(records);
    EXPECT_EQ(text.rfind("score records not yet sent, format 2\nuser 5\nalice\nrecord 75\n", 0), 0u)
        << text;
    const evalclient::OutboxContent back = evalclient::decode_score_outbox(text);
    EXPECT_EQ(back.error, "");
    EXPECT_TRUE(back.in_place);
    EXPECT_EQ(back.records, records);
    ASSERT_EQ(back.state_at.size(), records.size());
    for (std::size_t i = 0; i < records.size(); ++i)
        EXPECT_EQ(text.at(back.state_at[i]), static_cast<char>(records[i].state));
    EXPECT_TRUE(
        evalclient::decode_score_outbox(evalclient::encode_score_outbox({})).records.empty());
}

// Files of the earlier version, and files whose line ends became CR LF (an editor, a copy
// through another system): every whole record is read, byte for byte.
TEST(ScoreOutbox, EarlierAndCrLfFormsAreReadWhole) {
    const std::vector<OutboxRecord> plain = {records[0], records[3]};
    const struct {
        const char* name;
        std::string text;
        std::vector<OutboxRecord> expected;
    } cases[] = {
        {"format 1", format_1(records), waiting_in(records)},
        {"format 1, CR LF", crlf(format_1(plain)), waiting_in(plain)},
        {"format 2, CR LF", crlf(evalclient::encode_score_outbox(plain)), plain},
    };
    for (const auto& c : cases) {
        const evalclient::OutboxContent back = evalclient::decode_score_outbox(c.text);
        EXPECT_EQ(back.error, "") << c.name;
        EXPECT_FALSE(back.in_place) << c.name;
        EXPECT_EQ(back.records, c.expected) << c.name;
    }
}

TEST(ScoreOutbox, ABrokenTextKeepsTheWholeRecordsBeforeTheFault) {
    const std::string text = evalclient::encode_score_outbox(records);
    const std::string first = evalclient::encode_score_outbox({records[0]});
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
        {first + "user 1\na\nrecord 1\nb\nin score.txt 1\nstate ?\n", 1},
        {first + "garbage", 1},
    };
    for (const auto& c : cases) {
        const evalclient::OutboxContent back = evalclient::decode_score_outbox(c.text);
        EXPECT_NE(back.error, "") << c.text;
        ASSERT_EQ(back.records.size(), c.whole) << c.text;
        for (std::size_t i = 0; i < c.whole; ++i) EXPECT_EQ(back.records[i], records[i]);
    }
}

// Damage in the middle: the whole records after it are read too.
TEST(ScoreOutbox, TheWholeRecordsPastADamagedOneAreRead) {
    const std::string header = "score records not yet sent, format 2\n";
    const auto body = [&](const OutboxRecord& r) {
        return evalclient::encode_score_outbox({r}).substr(header.size());
    };
    const std::string text = header + body(records[0]) + "user 5\nalice\nrecord 999\nshort\n" +
                             body(records[3]) + "garbage\n" + body(records[2]);
    const evalclient::OutboxContent back = evalclient::decode_score_outbox(text);
    EXPECT_NE(back.error, "");
    EXPECT_FALSE(back.in_place);
    EXPECT_EQ(back.records, (std::vector<OutboxRecord>{records[0], records[3], records[2]}));
}

// Sending one record changes one byte of the file, whatever the queue's length; the file goes
// once nothing in it waits.
TEST(ScoreOutbox, AJournalNotesEachRecordInPlace) {
    evaltest::TempDir dir;
    const std::string path = (dir.path() / evalclient::score_outbox_file).string();
    std::vector<std::uint64_t> ids;
    {
        evalclient::ScoreOutbox outbox(path);
        const evalclient::ScoreOutbox::Opened none = outbox.open();
        EXPECT_TRUE(none.waiting.empty());
        EXPECT_EQ(none.problem, "");
        EXPECT_TRUE(outbox.writable());
        for (int i = 0; i < 200; ++i)
            ids.push_back(outbox.add({{"record " + std::to_string(i) + "\n", "alice"}}));
        const std::string before = evaltest::read_file(path);
        struct stat st {};
        ::stat(path.c_str(), &st);
        outbox.note(ids[0], OutboxState::done);
        const std::string after = evaltest::read_file(path);
        ASSERT_EQ(after.size(), before.size());
        std::size_t changed = 0;
        for (std::size_t i = 0; i < after.size(); ++i) changed += after[i] != before[i];
        EXPECT_EQ(changed, 1u);
        EXPECT_EQ(after.at(ids[0]), '+');
        struct stat now {};
        ::stat(path.c_str(), &now);
        EXPECT_EQ(now.st_ino, st.st_ino);  // the same file, not a new copy
        outbox.note(ids[1], OutboxState::kept);
    }
    {
        // The next start: the waiting ones with the ids of their places, the kept one apart;
        // the file is written again without what is done, once.
        evalclient::ScoreOutbox outbox(path);
        const evalclient::ScoreOutbox::Opened opened = outbox.open();
        EXPECT_EQ(opened.problem, "");
        ASSERT_EQ(opened.waiting.size(), 198u);
        ASSERT_EQ(opened.kept.size(), 1u);
        EXPECT_EQ(opened.kept[0].record.entry.record, "record 1\n");
        EXPECT_EQ(opened.waiting[0].record.entry.record, "record 2\n");
        EXPECT_EQ(evalclient::decode_score_outbox(evaltest::read_file(path)).records.size(), 199u);
        for (const auto& held : opened.waiting) outbox.note(held.id, OutboxState::done);
        EXPECT_TRUE(fs::exists(path));  // the kept one stays
        outbox.note(opened.kept[0].id, OutboxState::done);
        EXPECT_FALSE(fs::exists(path));
        outbox.add({{"again\n", "bob"}});  // a new file
        EXPECT_EQ(evalclient::decode_score_outbox(evaltest::read_file(path)).records.size(), 1u);
    }
}

// A file of the earlier version is carried into the journal's form at the start, every record
// with it; pieces of atomic writes that a crash cut off are cleared up.
TEST(ScoreOutbox, AStoredFileOfTheEarlierVersionIsSentAndNoted) {
    evaltest::TempDir dir;
    const fs::path path = dir.path() / evalclient::score_outbox_file;
    evaltest::write_file(path, crlf(format_1(records)));
    const fs::path stale = dir.path() / ".score_unsent.txt.tmp-999999999-0";
    const fs::path alive =
        dir.path() / (".score_unsent.txt.tmp-" + std::to_string(::getppid()) + "-3");
    evaltest::write_file(stale, "cut off");
    evaltest::write_file(alive, "another station's write");
    evalclient::ScoreOutbox outbox(path.string());
    const evalclient::ScoreOutbox::Opened opened = outbox.open();
    EXPECT_EQ(opened.problem, "");
    EXPECT_EQ(opened.stale_removed, 1u);
    EXPECT_FALSE(fs::exists(stale));
    EXPECT_TRUE(fs::exists(alive));
    ASSERT_EQ(opened.waiting.size(), records.size());
    for (std::size_t i = 0; i < records.size(); ++i)
        EXPECT_EQ(opened.waiting[i].record.entry, records[i].entry);
    outbox.note(opened.waiting[0].id, OutboxState::done);
    const evalclient::OutboxContent now =
        evalclient::decode_score_outbox(evaltest::read_file(path));
    EXPECT_TRUE(now.in_place);
    ASSERT_EQ(now.records.size(), records.size());
    EXPECT_EQ(now.records[0].state, OutboxState::done);
    EXPECT_EQ(now.records[1].state, OutboxState::waiting);
}

// A file that the station cannot change: nothing of it may go (it would go at every start),
// and the reason names the file and the cause.
TEST(ScoreOutbox, AFileThatCannotBeChangedIsNotSentFrom) {
    evaltest::TempDir dir;
    const fs::path path = dir.path() / evalclient::score_outbox_file;
    const std::string text = evalclient::encode_score_outbox({records[0]});
    evaltest::write_file(path, text);
    const std::string chattr = "chattr +i '" + path.string() + "' 2>/dev/null";
    if (std::system(chattr.c_str()) != 0 || ::open(path.c_str(), O_WRONLY) >= 0) {
        std::system(("chattr -i '" + path.string() + "' 2>/dev/null").c_str());
        GTEST_SKIP() << "this file system has no immutable files (chattr +i)";
    }
    {
        evalclient::ScoreOutbox outbox(path.string());
        const evalclient::ScoreOutbox::Opened opened = outbox.open();
        EXPECT_FALSE(outbox.writable());
        EXPECT_EQ(opened.waiting.size(), 1u);  // what it holds, for the message
        for (const std::string& part :
             {path.string(), std::string("记下"), std::string("不可改属性")})
            EXPECT_NE(outbox.why_unwritable().find(part), std::string::npos)
                << outbox.why_unwritable();
        EXPECT_THROW(outbox.add({{"x\n", "alice"}}), evalclient::ScoreFileError);
    }
    std::system(("chattr -i '" + path.string() + "'").c_str());
    EXPECT_EQ(evaltest::read_file(path), text);
}

// A read-only file in a writable folder: what the process can really do decides (the
// owner of every file, root, may write it all the same).
TEST(ScoreOutbox, AReadOnlyFileIsNotedOnlyWhereItCanBeWritten) {
    evaltest::TempDir dir;
    const fs::path path = dir.path() / evalclient::score_outbox_file;
    evaltest::write_file(path, evalclient::encode_score_outbox({records[0]}));
    fs::permissions(path, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    const int probe = ::open(path.c_str(), O_RDWR);
    const bool can_write = probe >= 0;
    if (probe >= 0) ::close(probe);
    evalclient::ScoreOutbox outbox(path.string());
    const evalclient::ScoreOutbox::Opened opened = outbox.open();
    ASSERT_EQ(opened.waiting.size(), 1u);
    EXPECT_EQ(outbox.writable(), can_write);
    if (can_write) {
        outbox.note(opened.waiting[0].id, OutboxState::done);
        EXPECT_FALSE(fs::exists(path));
    } else {
        EXPECT_NE(outbox.why_unwritable().find("没有写入权限"), std::string::npos)
            << outbox.why_unwritable();
    }
}

TEST(ScoreOutbox, ABrokenTooLongOrUnreadableFileIsMovedAsideWithEveryByte) {
    evaltest::TempDir dir;
    const fs::path path = dir.path() / evalclient::score_outbox_file;
    const std::string broken = evalclient::encode_score_outbox(records).substr(
        0, evalclient::encode_score_outbox({records[0]}).size() + 10);
    evaltest::write_file(path, broken);
    {
        evalclient::ScoreOutbox outbox(path.string());
        const evalclient::ScoreOutbox::Opened opened = outbox.open();
        ASSERT_EQ(opened.waiting.size(), 1u);
        EXPECT_EQ(opened.waiting[0].record, records[0]);
        EXPECT_NE(opened.problem, "");
        EXPECT_TRUE(outbox.writable());
        ASSERT_NE(opened.moved_to, "");
        EXPECT_EQ(opened.moved_to.rfind(path.string() + ".broken-", 0), 0u) << opened.moved_to;
        EXPECT_EQ(evaltest::read_file(opened.moved_to), broken);
        // The whole record read is carried into a new file, where it is noted.
        outbox.note(opened.waiting[0].id, OutboxState::done);
        EXPECT_FALSE(fs::exists(path));
    }

    // Past the read bound: said in the station's words, moved aside whole.
    {
        std::string big = evalclient::encode_score_outbox({records[0]});
        big.resize(evalclient::score_outbox_read_limit + 1, 'x');
        evaltest::write_file(path, big);
        evalclient::ScoreOutbox outbox(path.string());
        const evalclient::ScoreOutbox::Opened opened = outbox.open();
        EXPECT_TRUE(opened.waiting.empty());
        EXPECT_NE(opened.problem.find("文件有 67108865 字节，超过工作站读取的上限 67108864 字节"),
                  std::string::npos)
            << opened.problem;
        EXPECT_EQ(fs::file_size(opened.moved_to), big.size());
        EXPECT_FALSE(fs::exists(path));
    }

    // A folder in its place cannot be read: moved aside too.
    fs::create_directories(path / "inner");
    {
        evalclient::ScoreOutbox outbox(path.string());
        const evalclient::ScoreOutbox::Opened folder = outbox.open();
        EXPECT_TRUE(folder.waiting.empty());
        EXPECT_NE(folder.problem, "");
        EXPECT_TRUE(fs::is_directory(fs::path(folder.moved_to) / "inner"));
    }

    // No name beside it can be had: the file stays as it is, and nothing of it goes.
    const fs::path longest = dir.path() / std::string(250, 'q');
    evaltest::write_file(longest, broken);
    evalclient::ScoreOutbox stuck(longest.string());
    const evalclient::ScoreOutbox::Opened opened = stuck.open();
    EXPECT_FALSE(stuck.writable());
    EXPECT_EQ(opened.moved_to, "");
    EXPECT_EQ(opened.waiting.size(), 1u);
    EXPECT_NE(opened.problem.find("无法改名"), std::string::npos) << opened.problem;
    EXPECT_EQ(evaltest::read_file(longest), broken);
}

TEST(ScoreOutbox, TheStartSaysWhatItFoundTruly) {
    using Held = evalclient::ScoreOutbox::Held;
    evalclient::ScoreOutbox::Opened fine;
    EXPECT_EQ(evalclient::score_outbox_open_text(fine, "o.txt", ""), "");
    evalclient::ScoreOutbox::Opened stuck;
    stuck.waiting = {Held{records[0], 0}, Held{records[1], 0}};
    const std::string why = "无法在 o.txt 中记下哪条记录已上传：不允许修改";
    const std::string unwritable = evalclient::score_outbox_open_text(stuck, "o.txt", why);
    for (const std::string& part :
         {why, std::string("其中的 2 条记录本次不上传"), std::string("chattr -i o.txt")})
        EXPECT_NE(unwritable.find(part), std::string::npos) << unwritable << "\n--- " << part;
    evalclient::ScoreOutbox::Opened too_long;
    too_long.problem = "文件有 67108865 字节，超过工作站读取的上限 67108864 字节（64 MiB）";
    too_long.moved_to = "o.txt.broken-x";
    const std::string moved = evalclient::score_outbox_open_text(too_long, "o.txt", "");
    EXPECT_NE(moved.find("原文件已改名为 o.txt.broken-x，内容没有丢失。其中的记录本次没有上传"),
              std::string::npos)
        << moved;
    EXPECT_EQ(moved.find("现在先上传"), std::string::npos) << moved;
}

TEST(ScoreFile, SaysInTheStationsWordsWhichFileAndWhy) {
    evaltest::TempDir dir;
    fs::create_directories(dir.path() / "score.txt");
    try {
        evalclient::append_score_record((dir.path() / "score.txt").string(), "x\n");
        FAIL() << "no error";
    } catch (const evalclient::ScoreFileError& e) {
        const std::string what = e.what();
        EXPECT_EQ(what.rfind("无法写入成绩文件 " + (dir.path() / "score.txt").string() +
                                 "：同名的文件夹占着这个位置",
                             0),
                  0u)
            << what;
    }
}

}  // namespace
