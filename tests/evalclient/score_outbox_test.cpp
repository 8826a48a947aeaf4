// The file of score records not yet sent: its form, earlier and damaged forms, the log's
// appended notes, one station at a time, and files that cannot be read or changed.
#include <dlfcn.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <set>
#include <stdexcept>
#include <string>

#include "evalclient/score_file.h"
#include "evalclient/score_outbox.h"
#include "server_process.h"

extern char** environ;

namespace {
// Run once at the next flock of this program, before it: what another station does between
// an open and its lock.
std::function<void()> before_next_lock;
}  // namespace

extern "C" int flock(int fd, int operation) noexcept {
    using Real = int (*)(int, int);
    static const Real real = reinterpret_cast<Real>(::dlsym(RTLD_NEXT, "flock"));
    if (before_next_lock) std::exchange(before_next_lock, nullptr)();
    return real(fd, operation);
}

namespace {

namespace fs = std::filesystem;
using evalclient::OutboxNote;
using evalclient::OutboxRecord;
using evalclient::OutboxState;

const std::vector<OutboxRecord> records = {
    {{"Thu Dec 17 05:15:30 2026  Id:375\n~~~~~~~~~~record~~~~~~~~~~\nTouch       :0\n", "alice"}},
    // What would read as the form's own lines, inside a record and a name.
    {{"8 0 0\nrecord 1\nuser 3\nabc\nrecord 1\nx\nstate -\nsent 1\n", "a&b=c+d\n名字"}, false},
    {{"", ""}, true, OutboxState::done},
    {{std::string("no line end, a NUL \0 inside", 27), std::string("bob\0evil", 8)}},
    {{"kept\n", "carol"}, false, OutboxState::kept},
};

// The same records as an earlier version wrote them (format 1 without the states).
std::string earlier(int format, const std::vector<OutboxRecord>& rs) {
    std::string text = "score records not yet sent, format " + std::to_string(format) + "\n";
    for (const OutboxRecord& r : rs) {
        text += "user " + std::to_string(r.entry.username.size()) + "\n" + r.entry.username +
                "\nrecord " + std::to_string(r.entry.record.size()) + "\n" + r.entry.record + "\n";
        if (format == 2)
            text += std::string("in score.txt ") + (r.in_score_file ? "1" : "0") + "\nstate " +
                    static_cast<char>(r.state) + "\n";
    }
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

std::vector<std::string> texts(const std::vector<evalclient::ScoreOutbox::Held>& held) {
    std::vector<std::string> out;
    for (const auto& h : held) out.push_back(h.record.entry.record);
    return out;
}

TEST(ScoreOutbox, RecordsComeBackAsTheyWent) {
    const std::string text = evalclient::encode_score_outbox(records);
    EXPECT_EQ(text.rfind("score records not yet sent, format 3\n", 0), 0u) << text;
    EXPECT_NE(text.find("\nrecord 1\nin score.txt 1 0\nuser 5\nalice\nThu Dec 17"),
              std::string::npos)
        << text;
    const evalclient::OutboxContent back = evalclient::decode_score_outbox(text);
    EXPECT_EQ(back.error, "");
    EXPECT_FALSE(back.torn);
    EXPECT_EQ(back.format, 3);
    EXPECT_EQ(back.records, records);
    EXPECT_EQ(back.whole, text.size());
    EXPECT_TRUE(
        evalclient::decode_score_outbox(evalclient::encode_score_outbox({})).records.empty());
}

// Files of the earlier versions, and files whose line ends became CR LF (an editor, a copy
// through another system): every whole record is read, byte for byte.
TEST(ScoreOutbox, EarlierAndCrLfFormsAreReadWhole) {
    const std::vector<OutboxRecord> plain = {records[0], records[3], records[4]};
    const struct {
        const char* name;
        std::string text;
        std::vector<OutboxRecord> expected;
    } cases[] = {
        {"format 1", earlier(1, records), waiting_in(records)},
        {"format 1, CR LF", crlf(earlier(1, plain)), waiting_in(plain)},
        {"format 2", earlier(2, records), records},
        {"format 2, CR LF", crlf(earlier(2, plain)), plain},
    };
    for (const auto& c : cases) {
        const evalclient::OutboxContent back = evalclient::decode_score_outbox(c.text);
        EXPECT_EQ(back.error, "") << c.name;
        EXPECT_LT(back.format, 3) << c.name;
        EXPECT_EQ(back.records, c.expected) << c.name;
    }
}

// The records before the first thing that does not fit; whether that is a torn end.
TEST(ScoreOutbox, ABrokenTextKeepsTheWholeRecordsBeforeTheFault) {
    const std::string log = evalclient::encode_score_outbox(records);
    const std::string first = evalclient::encode_score_outbox({records[0]});
    const std::string old = earlier(2, {records[0]});
    const struct {
        std::string text;
        std::size_t whole;
        bool torn, error;
    } cases[] = {
        {"", 0, false, false},
        {"score records not", 0, true, false},  // cut in its first line
        {"something else\n", 0, false, true},
        {log.substr(0, log.size() - 1), 5, true, false},  // cut inside the last entry
        {first + "12 34", 1, true, false},
        {first + std::string(300, '\0'), 1, true, false},  // zeros past the end
        {first + "garbage\n", 1, false, true},
        {first + std::string(100, 'x'), 1, false, true},
        {first + "6 00000000 00000000\nsent 1\n", 1, false, true},
        {crlf(log), 0, false, true},
        {old + "user x\nalice\n", 1, false, true},
        {old + "user 99999999999999999999\n", 1, false, true},
        {old + "user 18446744073709551615\nab\n", 1, true, true},
        {old + "user 1\nab\n", 1, false, true},          // no line feed where the name ends
        {old + "user 1\na\nrecord 2\n", 1, true, true},  // a name without its record
        {old + "user 1\na\nrecord 1\nb\nin score.txt 1\nstate ?\n", 1, false, true},
    };
    for (const auto& c : cases) {
        const evalclient::OutboxContent back = evalclient::decode_score_outbox(c.text);
        EXPECT_EQ(back.torn, c.torn) << c.text;
        EXPECT_EQ(!back.error.empty(), c.error) << c.text << "\n" << back.error;
        ASSERT_EQ(back.records.size(), c.whole) << c.text;
        if (c.whole > 0) {
            EXPECT_EQ(back.records[0].entry, records[0].entry);
        }
    }
}

// A log with records sent, set aside and waiting, changed on disk one byte at a time, and
// cut at every length: no start sends a record that was noted sent, nor one made of another
// record's bytes; a change is set aside whole and said, a cut end dropped quietly.
TEST(ScoreOutbox, DamageNeitherResendsNorForges) {
    evaltest::TempDir dir;
    const std::string path = (dir.path() / evalclient::score_outbox_file).string();
    {
        evalclient::ScoreOutbox outbox(path);
        outbox.open();
        for (const char* r : {"one\n", "two\n", "three\n", "four\n"}) outbox.add({r, "alice"}, 0);
        for (std::uint64_t n : {1, 2, 3}) outbox.note(n, OutboxNote::in_score_file);
        outbox.note(1, OutboxNote::sent);
        outbox.note(3, OutboxNote::set_aside);
    }
    const std::string log = evaltest::read_file(path);
    const std::vector<std::string> waiting = {"two\n", "four\n"};
    const auto open = [&](const std::string& text) {
        evaltest::write_file(path, text);
        evalclient::ScoreOutbox outbox(path);
        evalclient::ScoreOutbox::Opened opened = outbox.open();
        if (!opened.moved_to.empty()) fs::remove(opened.moved_to);
        return opened;
    };
    ASSERT_EQ(texts(open(log).waiting), waiting);
    for (std::size_t at = 0; at < log.size(); ++at) {
        for (unsigned char flip : {0x01, 0x20, 0x80}) {
            std::string changed = log;
            changed[at] = static_cast<char>(changed[at] ^ flip);
            evaltest::write_file(path, changed);
            evalclient::ScoreOutbox outbox(path);
            const evalclient::ScoreOutbox::Opened opened = outbox.open();
            ASSERT_NE(opened.problem, "") << "byte " << at;
            EXPECT_TRUE(opened.waiting.empty() && opened.kept.empty()) << "byte " << at;
            ASSERT_NE(opened.moved_to, "") << "byte " << at;
            ASSERT_EQ(evaltest::read_file(opened.moved_to), changed) << "byte " << at;
            fs::remove(opened.moved_to);
        }
    }
    // Cut: the notes that went with the cut are lost, as by a kill before they were written.
    const std::size_t sent_end = log.find("\nsent 1\n") + 8;
    const std::size_t aside_end = log.find("\nset aside 3\n") + 13;
    for (std::size_t size = 0; size < log.size(); ++size) {
        const evalclient::ScoreOutbox::Opened opened = open(log.substr(0, size));
        EXPECT_EQ(opened.problem, "") << size;
        EXPECT_EQ(opened.moved_to, "") << size;
        std::set<std::string> allowed = {"two\n", "four\n"};
        if (size < sent_end) allowed.insert("one\n");
        if (size < aside_end) allowed.insert("three\n");
        for (const std::string& r : texts(opened.waiting))
            EXPECT_EQ(allowed.count(r), 1u) << size << ": " << r;
    }
    // An earlier version's file whose first line changed from format 2 to format 1: the
    // states it noted cannot be read, so nothing goes.
    std::vector<OutboxRecord> sent = {records[0], records[2]};
    sent[0].state = OutboxState::done;
    std::string flipped = earlier(2, sent);
    flipped[flipped.find("format 2") + 7] = '1';
    const evalclient::ScoreOutbox::Opened earlier_one = open(flipped);
    EXPECT_NE(earlier_one.problem, "");
    EXPECT_TRUE(earlier_one.waiting.empty());
}

// Sending a record appends a note of the same few bytes whatever the queue's length, to the
// same file, whose earlier bytes stay as they were; the file goes once nothing in it waits.
TEST(ScoreOutbox, ALogNotesEachRecordAtItsEnd) {
    evaltest::TempDir dir;
    const std::string path = (dir.path() / evalclient::score_outbox_file).string();
    {
        evalclient::ScoreOutbox outbox(path);
        const evalclient::ScoreOutbox::Opened none = outbox.open();
        EXPECT_TRUE(none.waiting.empty());
        EXPECT_EQ(none.problem, "");
        EXPECT_TRUE(outbox.writable());
        for (int i = 0; i < 200; ++i) {
            const std::uint64_t n = outbox.add({"record " + std::to_string(i) + "\n", "alice"}, 7);
            EXPECT_EQ(n, std::uint64_t(i + 1));
            outbox.note(n, OutboxNote::in_score_file);
        }
        struct stat st {};
        ::stat(path.c_str(), &st);
        std::size_t grown[2] = {};
        for (std::uint64_t n : {std::uint64_t(1), std::uint64_t(199)}) {
            const std::string before = evaltest::read_file(path);
            outbox.note(n, OutboxNote::sent);
            const std::string after = evaltest::read_file(path);
            ASSERT_EQ(after.compare(0, before.size(), before), 0);
            grown[n == 199] = after.size() - before.size();
        }
        EXPECT_LT(grown[0], 40u);
        EXPECT_EQ(grown[1], grown[0] + 2);  // the number's two more digits
        struct stat now {};
        ::stat(path.c_str(), &now);
        EXPECT_EQ(now.st_ino, st.st_ino);  // the same file, not a new copy
        outbox.add({"kept\n", "bob"}, 9);
        outbox.note(201, OutboxNote::set_aside);
    }
    {
        // The next start: what waits, and the kept one apart; the file stays as it is.
        const std::string before = evaltest::read_file(path);
        evalclient::ScoreOutbox outbox(path);
        const evalclient::ScoreOutbox::Opened opened = outbox.open();
        EXPECT_EQ(opened.problem, "");
        ASSERT_EQ(opened.waiting.size(), 198u);
        ASSERT_EQ(opened.kept.size(), 1u);
        EXPECT_EQ(opened.kept[0].record.entry.record, "kept\n");
        EXPECT_EQ(opened.kept[0].record.score_size, 9u);
        EXPECT_FALSE(opened.kept[0].record.in_score_file);
        EXPECT_EQ(opened.waiting[0].record.entry.record, "record 1\n");
        EXPECT_EQ(evaltest::read_file(path), before);
        for (const auto& held : opened.waiting) outbox.note(held.id, OutboxNote::sent);
        EXPECT_TRUE(fs::exists(path));  // the kept one stays
        outbox.note(opened.kept[0].id, OutboxNote::in_score_file);
        EXPECT_FALSE(fs::exists(path));
        outbox.add({"again\n", "bob"}, 0);  // a new file
        EXPECT_EQ(evalclient::decode_score_outbox(evaltest::read_file(path)).records.size(), 1u);
    }
}

// Two records of the same bytes (saved twice in one second) are two records: each is noted
// and goes on its own.
TEST(ScoreOutbox, TwoIdenticalRecordsAreTwo) {
    evaltest::TempDir dir;
    const std::string path = (dir.path() / evalclient::score_outbox_file).string();
    {
        evalclient::ScoreOutbox outbox(path);
        outbox.open();
        EXPECT_EQ(outbox.add(records[0].entry, 0), 1u);
        EXPECT_EQ(outbox.add(records[0].entry, 0), 2u);
        outbox.note(2, OutboxNote::sent);
    }
    evalclient::ScoreOutbox outbox(path);
    const evalclient::ScoreOutbox::Opened opened = outbox.open();
    ASSERT_EQ(opened.waiting.size(), 1u);
    outbox.note(opened.waiting[0].id, OutboxNote::sent);
    ASSERT_TRUE(fs::exists(path));  // score.txt still lacks both
    outbox.note(1, OutboxNote::in_score_file);
    EXPECT_TRUE(fs::exists(path));
    outbox.note(2, OutboxNote::in_score_file);
    EXPECT_FALSE(fs::exists(path));
}

TEST(ScoreOutbox, AnEmptyOrCutOffFileIsReadQuietly) {
    evaltest::TempDir dir;
    const std::string path = (dir.path() / evalclient::score_outbox_file).string();
    for (const std::string& text : {std::string(), std::string("score records not yet"),
                                    evalclient::encode_score_outbox({})}) {
        evaltest::write_file(path, text);
        evalclient::ScoreOutbox outbox(path);
        const evalclient::ScoreOutbox::Opened opened = outbox.open();
        EXPECT_EQ(opened.problem, "") << text;
        EXPECT_TRUE(opened.waiting.empty());
        EXPECT_FALSE(fs::exists(path)) << text;  // nothing waits in it
    }
    // A last entry cut off by a kill: cut away, the file stays in use.
    const std::string whole = evalclient::encode_score_outbox({records[0], records[3]});
    const std::string three = evalclient::encode_score_outbox({records[0], records[3], records[4]});
    evaltest::write_file(path, three.substr(0, whole.size() + 30));
    evalclient::ScoreOutbox outbox(path);
    const evalclient::ScoreOutbox::Opened opened = outbox.open();
    EXPECT_EQ(opened.problem, "");
    EXPECT_EQ(opened.moved_to, "");
    ASSERT_EQ(opened.waiting.size(), 2u);
    EXPECT_EQ(evaltest::read_file(path), whole);
    outbox.add({"next\n", "alice"}, 0);
    EXPECT_EQ(evalclient::decode_score_outbox(evaltest::read_file(path)).records.size(), 3u);
}

// A file of an earlier version is carried into a log at the start, every record with it;
// pieces of rewrites that a crash cut off are cleared up, those in use are not.
TEST(ScoreOutbox, AStoredFileOfAnEarlierVersionIsSentAndNoted) {
    evaltest::TempDir dir;
    const fs::path path = dir.path() / evalclient::score_outbox_file;
    evaltest::write_file(path, crlf(earlier(1, records)));
    const fs::path stale = dir.path() / ".score_unsent.txt.tmp-999999999-0";
    const fs::path alive = dir.path() / ".score_unsent.txt.tmp-abcdef";
    evaltest::write_file(stale, "cut off");
    evaltest::write_file(alive, "another station's write");
    const int held = ::open(alive.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    evalclient::ScoreOutbox outbox(path.string());
    const evalclient::ScoreOutbox::Opened opened = outbox.open();
    ::close(held);
    EXPECT_EQ(opened.problem, "");
    EXPECT_EQ(opened.stale_removed, 1u);
    EXPECT_FALSE(fs::exists(stale));
    EXPECT_TRUE(fs::exists(alive));
    ASSERT_EQ(opened.waiting.size(), records.size());
    for (std::size_t i = 0; i < records.size(); ++i)
        EXPECT_EQ(opened.waiting[i].record.entry, records[i].entry);
    outbox.note(opened.waiting[0].id, OutboxNote::sent);
    const evalclient::OutboxContent now =
        evalclient::decode_score_outbox(evaltest::read_file(path));
    EXPECT_EQ(now.format, 3);
    ASSERT_EQ(now.records.size(), records.size());
    EXPECT_EQ(now.records[0].state, OutboxState::done);
    EXPECT_EQ(now.records[1].state, OutboxState::waiting);
}

// One station at a time reads and sends from a file, whatever became of the folder's lock;
// one that cannot have it keeps a file of its own, which another start sends from once free.
// The lock holds the file that the path names once it is taken: an outbox removed (its
// station sent the last record), or made anew by another station, between the open and the
// lock is not the one read and written, or the records written to it would go with it.
TEST(ScoreOutbox, AFileReplacedBeforeItsLockIsNotUsed) {
    evaltest::TempDir dir;
    const std::string path = (dir.path() / evalclient::score_outbox_file).string();
    evaltest::write_file(path, evalclient::encode_score_outbox({records[0]}));
    before_next_lock = [&] {
        fs::remove(path);
        evaltest::write_file(path, evalclient::encode_score_outbox({records[4]}));
    };
    {
        evalclient::ScoreOutbox box(path);
        const evalclient::ScoreOutbox::Opened opened = box.open();
        EXPECT_FALSE(before_next_lock);
        EXPECT_TRUE(opened.waiting.empty());
        EXPECT_EQ(texts(opened.kept), std::vector<std::string>{records[4].entry.record});
        box.add({"after\n", "dave"}, 0);
        box.note(1, OutboxNote::in_score_file);  // the kept one goes now: the file stays
        const std::vector<OutboxRecord> on_disk =
            evalclient::decode_score_outbox(evaltest::read_file(path)).records;
        ASSERT_EQ(on_disk.size(), 2u);
        EXPECT_EQ(on_disk[1].entry.record, "after\n");
    }
    // A file made when none is there, removed before its lock: the record is not written to
    // it, and the add says that another station has the outbox.
    fs::remove(path);
    evalclient::ScoreOutbox box(path);
    box.open();
    before_next_lock = [&] { fs::remove(path); };
    EXPECT_THROW(box.add({"lost?\n", "erin"}, 0), evalclient::ScoreFileError);
    EXPECT_FALSE(before_next_lock);
}

TEST(ScoreOutbox, OneStationAtATime) {
    evaltest::TempDir dir;
    const std::string path = (dir.path() / evalclient::score_outbox_file).string();
    auto first = std::make_unique<evalclient::ScoreOutbox>(path);
    first->open();
    first->add({"first's\n", "alice"}, 0);
    evalclient::ScoreOutbox second(path);
    const evalclient::ScoreOutbox::Opened taken = second.open();
    EXPECT_TRUE(taken.taken);
    EXPECT_TRUE(taken.waiting.empty());
    EXPECT_FALSE(second.writable());
    EXPECT_THROW(second.add({"x\n", "bob"}, 0), evalclient::ScoreFileError);
    std::string why;
    std::unique_ptr<evalclient::ScoreOutbox> own = evalclient::ScoreOutbox::make_own(path, why);
    ASSERT_TRUE(own) << why;
    EXPECT_EQ(own->path().rfind(path + ".station-", 0), 0u) << own->path();
    evaltest::write_file(path + ".station-abcdef.broken-20261217-101010-7", "set aside");
    EXPECT_EQ(evalclient::score_outbox_own_files(path), std::vector<std::string>{own->path()});
    own->add({"second's\n", "bob"}, 0);
    // Another start while both run sends from neither.
    for (const std::string& file : {path, own->path()}) {
        evalclient::ScoreOutbox third(file);
        EXPECT_TRUE(third.open().taken) << file;
    }
    // A program that the station started keeps no lock once the station has let go, of a
    // file that it made or of one that it found.
    const std::string found = (dir.path() / "found.txt").string();
    evaltest::write_file(found, evalclient::encode_score_outbox({records[0]}));
    auto reopened = std::make_unique<evalclient::ScoreOutbox>(found);
    ASSERT_EQ(reopened->open().waiting.size(), 1u);
    pid_t child = 0;
    char* argv[] = {const_cast<char*>("sleep"), const_cast<char*>("30"), nullptr};
    ASSERT_EQ(::posix_spawnp(&child, "sleep", nullptr, nullptr, argv, environ), 0);
    const struct Ended {  // in every outcome
        pid_t pid;
        ~Ended() {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
    } ended{child};
    const std::string own_path = own->path();
    own.reset();
    first.reset();
    reopened.reset();
    for (const auto& [file, text] : {std::pair<std::string, std::string>{path, "first's\n"},
                                     {own_path, "second's\n"},
                                     {found, records[0].entry.record}}) {
        evalclient::ScoreOutbox later(file);
        const evalclient::ScoreOutbox::Opened opened = later.open();
        EXPECT_FALSE(opened.taken) << file;
        ASSERT_EQ(texts(opened.waiting), std::vector<std::string>{text}) << file;
        later.note(1, OutboxNote::in_score_file);
        later.note(1, OutboxNote::sent);
        EXPECT_FALSE(fs::exists(file));
    }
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
        EXPECT_THROW(outbox.add({"x\n", "alice"}, 0), evalclient::ScoreFileError);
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
        outbox.note(opened.waiting[0].id, OutboxNote::sent);
        EXPECT_FALSE(fs::exists(path));
    } else {
        EXPECT_NE(outbox.why_unwritable().find("没有写入权限"), std::string::npos)
            << outbox.why_unwritable();
    }
}

TEST(ScoreOutbox, ABrokenTooLongOrUnreadableFileIsMovedAsideWithEveryByte) {
    evaltest::TempDir dir;
    const fs::path path = dir.path() / evalclient::score_outbox_file;
    // An earlier version's file cut off at its end: nothing of it goes (the earlier versions
    // wrote it whole), it is kept aside.
    const std::string broken = earlier(1, records).substr(0, earlier(1, {records[0]}).size() + 10);
    evaltest::write_file(path, broken);
    {
        evalclient::ScoreOutbox outbox(path.string());
        const evalclient::ScoreOutbox::Opened opened = outbox.open();
        EXPECT_TRUE(opened.waiting.empty());
        EXPECT_NE(opened.problem, "");
        EXPECT_TRUE(outbox.writable());
        ASSERT_NE(opened.moved_to, "");
        EXPECT_EQ(opened.moved_to.rfind(path.string() + ".broken-", 0), 0u) << opened.moved_to;
        EXPECT_EQ(evaltest::read_file(opened.moved_to), broken);
        EXPECT_FALSE(fs::exists(path));
        outbox.add({"next\n", "alice"}, 0);  // a new log in its place
        EXPECT_EQ(evalclient::decode_score_outbox(evaltest::read_file(path)).records.size(), 1u);
        outbox.note(1, OutboxNote::in_score_file);
        outbox.note(1, OutboxNote::sent);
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

    // A folder, a link or a FIFO in its place cannot be read: moved aside too.
    fs::create_directories(path / "inner");
    {
        evalclient::ScoreOutbox outbox(path.string());
        const evalclient::ScoreOutbox::Opened folder = outbox.open();
        EXPECT_TRUE(folder.waiting.empty());
        EXPECT_NE(folder.problem, "");
        EXPECT_TRUE(fs::is_directory(fs::path(folder.moved_to) / "inner"));
    }
    const fs::path target = dir.path() / "elsewhere";
    evaltest::write_file(target, evalclient::encode_score_outbox({records[0]}));
    fs::create_symlink(target, path);
    {
        evalclient::ScoreOutbox outbox(path.string());
        const evalclient::ScoreOutbox::Opened link = outbox.open();
        EXPECT_TRUE(link.waiting.empty());
        EXPECT_TRUE(fs::is_symlink(link.moved_to)) << link.problem;
    }
    ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0);
    {
        evalclient::ScoreOutbox outbox(path.string());
        const evalclient::ScoreOutbox::Opened fifo = outbox.open();
        EXPECT_TRUE(fifo.waiting.empty());
        EXPECT_NE(fifo.moved_to, "") << fifo.problem;
    }

    // No name beside it can be had: the file stays as it is, and nothing of it goes.
    const fs::path longest = dir.path() / std::string(250, 'q');
    evaltest::write_file(longest, broken);
    evalclient::ScoreOutbox stuck(longest.string());
    const evalclient::ScoreOutbox::Opened opened = stuck.open();
    EXPECT_FALSE(stuck.writable());
    EXPECT_EQ(opened.moved_to, "");
    EXPECT_EQ(opened.waiting.size(), 1u);
    EXPECT_NE(stuck.why_unwritable().find(longest.string()), std::string::npos)
        << stuck.why_unwritable();
    EXPECT_EQ(evaltest::read_file(longest), broken);
}

// Where score.txt holds a record: at or past the size that it had before the record went
// there, so that an earlier record of the same bytes does not count.
TEST(ScoreOutbox, ScoreFileHoldsARecordPastItsPlace) {
    evaltest::TempDir dir;
    const std::string score = (dir.path() / "score.txt").string();
    evaltest::write_file(score, "aaa\nbbb\naaa\n");
    const struct {
        std::string record;
        std::uint64_t from;
        bool holds;
    } cases[] = {
        {"aaa\n", 0, true},  {"aaa\n", 8, true}, {"bbb\n", 8, false},
        {"bbb\n", 99, true},  // shorter now than then: looked for from its start
        {"ccc\n", 0, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(evalclient::score_file_holds(score, c.record, c.from), c.holds)
            << c.record << c.from;
    EXPECT_FALSE(evalclient::score_file_holds(score + ".missing", "aaa\n", 0));
}

TEST(ScoreOutbox, TheStartSaysWhatItFoundTruly) {
    using Held = evalclient::ScoreOutbox::Held;
    evalclient::ScoreOutbox::Opened fine;
    EXPECT_EQ(evalclient::score_outbox_open_text(fine, "o.txt", "", ""), "");
    evalclient::ScoreOutbox::Opened stuck;
    stuck.waiting = {Held{records[0], 0}, Held{records[1], 0}};
    const std::string why = "无法在 o.txt 中记下哪条记录已上传：不允许修改";
    const std::string unwritable = evalclient::score_outbox_open_text(stuck, "o.txt", why, "");
    for (const std::string& part :
         {why, std::string("其中的 2 条记录本次不上传"), std::string("然后重新启动工作站"),
          std::string("关闭时仍未上传的只保存在 score.txt 中")})
        EXPECT_NE(unwritable.find(part), std::string::npos) << unwritable << "\n--- " << part;
    const std::string with_own =
        evalclient::score_outbox_open_text(stuck, "o.txt", why, "o.txt.station-x");
    EXPECT_NE(with_own.find("本次运行的新记录保存在 o.txt.station-x 中"), std::string::npos)
        << with_own;
    EXPECT_EQ(with_own.find("只保存在 score.txt"), std::string::npos) << with_own;
    evalclient::ScoreOutbox::Opened taken;
    taken.taken = true;
    const std::string other = evalclient::score_outbox_open_text(
        taken, "o.txt", "另一个工作站正在使用 o.txt", "o.txt.station-x");
    for (const std::string& part :
         {std::string("另一个工作站正在使用 o.txt"), std::string("自己的文件 o.txt.station-x 中")})
        EXPECT_NE(other.find(part), std::string::npos) << other;
    evalclient::ScoreOutbox::Opened too_long;
    too_long.problem = "文件有 67108865 字节，超过工作站读取的上限 67108864 字节（64 MiB）";
    too_long.moved_to = "o.txt.broken-x";
    const std::string moved = evalclient::score_outbox_open_text(too_long, "o.txt", "", "");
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
