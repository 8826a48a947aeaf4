// The file of score records not yet sent: its form, damaged and torn forms, the log's
// appended notes, one station at a time, files that cannot be read or changed, and files
// linked, removed or replaced under a station.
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
using evalclient::ScoreEntry;

const std::vector<OutboxRecord> records = {
    {{"Thu Dec 17 05:15:30 2026  Id:375\n~~~~~~~~~~record~~~~~~~~~~\nTouch       :0\n", "alice"}},
    // What would read as the form's own lines, inside a record and a name.
    {{"8 0 0\nrecord 1\nuser 3\nabc\nrecord 1\nx\nstate -\nsent 1\n", "a&b=c+d\n名字"},
     false,
     OutboxState::waiting,
     77},
    {{"", ""}, true, OutboxState::gone, 18446744073709551615u},
    {{std::string("no line end, a NUL \0 inside", 27), std::string("bob\0evil", 8)}},
    {{"kept\n", "carol"}, false, OutboxState::gone, 9},
};

const std::string first_line = "score records not yet sent, format 3\n";

// Whether nothing waits in the file at `path` any more: cut back to its first line.
bool cut_back(const std::string& path) { return evaltest::read_file(path) == first_line; }

std::vector<std::string> texts(const std::vector<evalclient::ScoreOutbox::Held>& held) {
    std::vector<std::string> out;
    for (const auto& h : held) out.push_back(h.record.entry.record);
    return out;
}

// Of what a start found: the records that wait, and those gone that score.txt lacks.
std::vector<evalclient::ScoreOutbox::Held> found(const evalclient::ScoreOutbox::Opened& opened,
                                                 OutboxState state) {
    std::vector<evalclient::ScoreOutbox::Held> out;
    for (const auto& h : opened.records)
        if (h.record.state == state) out.push_back(h);
    return out;
}
std::vector<evalclient::ScoreOutbox::Held> waiting(const evalclient::ScoreOutbox::Opened& o) {
    return found(o, OutboxState::waiting);
}
std::vector<evalclient::ScoreOutbox::Held> kept(const evalclient::ScoreOutbox::Opened& o) {
    return found(o, OutboxState::gone);
}

TEST(ScoreOutbox, RecordsComeBackAsTheyWent) {
    const std::string text = evalclient::encode_score_outbox(records);
    EXPECT_EQ(text.rfind("score records not yet sent, format 3\n", 0), 0u) << text;
    EXPECT_NE(text.find("\nrecord 1\nin score.txt 1 0\nuser 5\nalice\nThu Dec 17"),
              std::string::npos)
        << text;
    const evalclient::OutboxContent back = evalclient::decode_score_outbox(text);
    EXPECT_EQ(back.error, "");
    EXPECT_EQ(back.first, 1u);
    EXPECT_EQ(back.records, records);
    EXPECT_EQ(back.whole, text.size());
    EXPECT_TRUE(
        evalclient::decode_score_outbox(evalclient::encode_score_outbox({})).records.empty());
}

// The records before the first thing that does not fit; whether that is a torn last entry
// (the start of one entry, then zeros up to the end: what a crash leaves) or damage.
TEST(ScoreOutbox, ABrokenTextKeepsTheWholeRecordsBeforeTheFault) {
    const std::string log = evalclient::encode_score_outbox(records);
    const std::string first = evalclient::encode_score_outbox({records[0]});
    const std::string next =
        log.substr(first.size(), log.find('\n', first.size()) + 1 - first.size());
    std::string crlf;
    for (char c : log) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    const std::string zeros(300, '\0');
    const struct {
        std::string text;
        std::size_t whole;  // records read
        bool torn, error;
    } cases[] = {
        {"", 0, false, false},
        {"score records not", 0, true, false},  // cut in its first line
        {"score records not" + zeros, 0, true, false},
        {zeros, 0, true, false},
        {"something else\n", 0, false, true},
        {"score records not yet sent, format 2\nuser 5\nalice\n", 0, false, true},
        {crlf, 0, false, true},
        {log.substr(0, log.size() - 1), 5, true, false},  // cut inside the last entry
        {first + "12 34", 1, true, false},
        {first + zeros, 1, true, false},                             // zeros alone past the end
        {first + next + zeros, 1, true, false},                      // its first line, then zeros
        {first + next.substr(0, 6) + zeros, 1, true, false},         // the first bytes of that line
        {first + next + "record 2\nin sc" + zeros, 1, true, false},  // and a part of its body
        {first + "garbage\n", 1, false, true},
        {first + std::string(100, 'x'), 1, false, true},
        {first + "6 00000000 00000000\nsent 1\n", 1, false, true},
        // Zeros inside an entry that has more after them: damage, not a tear.
        {first + next + std::string(20, '\0') + log.substr(first.size() + next.size() + 20), 1,
         false, true},
        {first + zeros + first.substr(first_line.size()), 1, false, true},
    };
    for (const auto& c : cases) {
        const evalclient::OutboxContent back = evalclient::decode_score_outbox(c.text);
        EXPECT_EQ(back.error.empty() && back.whole < c.text.size(), c.torn) << c.text;
        EXPECT_EQ(!back.error.empty(), c.error) << c.text << "\n" << back.error;
        ASSERT_EQ(back.records.size(), c.whole) << c.text;
        if (c.whole > 0) {
            EXPECT_EQ(back.records[0], records[0]);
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
    const std::vector<std::string> to_send = {"two\n", "four\n"};
    const auto open = [&](const std::string& text) {
        evaltest::write_file(path, text);
        evalclient::ScoreOutbox outbox(path);
        evalclient::ScoreOutbox::Opened opened = outbox.open();
        if (!opened.moved_to.empty()) fs::remove(opened.moved_to);
        return opened;
    };
    ASSERT_EQ(texts(waiting(open(log))), to_send);
    for (std::size_t at = 0; at < log.size(); ++at) {
        for (unsigned char flip : {0x01, 0x20, 0x80}) {
            std::string changed = log;
            changed[at] = static_cast<char>(changed[at] ^ flip);
            evaltest::write_file(path, changed);
            evalclient::ScoreOutbox outbox(path);
            const evalclient::ScoreOutbox::Opened opened = outbox.open();
            ASSERT_NE(opened.problem, "") << "byte " << at;
            EXPECT_TRUE(opened.records.empty()) << "byte " << at;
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
        for (const std::string& r : texts(waiting(opened)))
            EXPECT_EQ(allowed.count(r), 1u) << size << ": " << r;
    }
}

// Sending a record appends a note of the same few bytes whatever the queue's length, to the
// same file, whose earlier bytes stay as they were; once nothing in it waits, the same file
// is cut back to its first line, and the numbers go on.
TEST(ScoreOutbox, ALogNotesEachRecordAtItsEnd) {
    evaltest::TempDir dir;
    const std::string path = (dir.path() / evalclient::score_outbox_file).string();
    struct stat st {};
    {
        evalclient::ScoreOutbox outbox(path);
        const evalclient::ScoreOutbox::Opened none = outbox.open();
        EXPECT_TRUE(waiting(none).empty());
        EXPECT_EQ(none.problem, "");
        EXPECT_TRUE(outbox.writable());
        for (int i = 0; i < 200; ++i) {
            const std::uint64_t n = outbox.add({"record " + std::to_string(i) + "\n", "alice"}, 7);
            EXPECT_EQ(n, std::uint64_t(i + 1));
            outbox.note(n, OutboxNote::in_score_file);
        }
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
        outbox.add({"kept\n", "bob"}, 9);
        outbox.note(201, OutboxNote::set_aside);
    }
    {
        // The next start: what waits, and the kept one apart; the file stays as it is.
        const std::string before = evaltest::read_file(path);
        evalclient::ScoreOutbox outbox(path);
        const evalclient::ScoreOutbox::Opened opened = outbox.open();
        EXPECT_EQ(opened.problem, "");
        ASSERT_EQ(waiting(opened).size(), 198u);
        ASSERT_EQ(kept(opened).size(), 1u);
        EXPECT_EQ(kept(opened)[0].record,
                  OutboxRecord({"kept\n", "bob"}, false, OutboxState::gone, 9));
        EXPECT_EQ(waiting(opened)[0].record.entry.record, "record 1\n");
        EXPECT_EQ(evaltest::read_file(path), before);
        for (const auto& held : waiting(opened)) outbox.note(held.id, OutboxNote::sent);
        EXPECT_FALSE(cut_back(path));  // the kept one stays
        outbox.note(kept(opened)[0].id, OutboxNote::in_score_file);
        EXPECT_TRUE(cut_back(path));
        EXPECT_EQ(outbox.add({"again\n", "bob"}, 0), 202u);
        const evalclient::OutboxContent now =
            evalclient::decode_score_outbox(evaltest::read_file(path));
        EXPECT_EQ(now.error, "");
        EXPECT_EQ(now.first, 202u);
        EXPECT_EQ(now.records.size(), 1u);
    }
    struct stat now {};
    ::stat(path.c_str(), &now);
    EXPECT_EQ(now.st_ino, st.st_ino);  // the same file all along
}

// Two records of the same bytes (saved twice in one second) are two records: each is noted
// and goes on its own. A note repeated counts once: the other record still waits in the file.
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
    ASSERT_EQ(waiting(opened).size(), 1u);
    outbox.note(waiting(opened)[0].id, OutboxNote::sent);
    ASSERT_FALSE(cut_back(path));  // score.txt still lacks both
    outbox.note(1, OutboxNote::in_score_file);
    EXPECT_FALSE(cut_back(path));
    outbox.note(2, OutboxNote::in_score_file);
    EXPECT_TRUE(cut_back(path));

    evalclient::ScoreOutbox again((dir.path() / "again.txt").string());
    again.open();
    again.add({"1\n", "alice"}, 0);
    again.add({"2\n", "alice"}, 0);
    again.note(1, OutboxNote::in_score_file);
    again.note(1, OutboxNote::sent);
    again.note(1, OutboxNote::sent);
    const evalclient::OutboxContent left =
        evalclient::decode_score_outbox(evaltest::read_file(again.path()));
    ASSERT_EQ(left.records.size(), 2u);
    EXPECT_EQ(left.records[0].state, OutboxState::gone);
    EXPECT_TRUE(left.records[0].in_score_file);
    EXPECT_EQ(left.records[1].state, OutboxState::waiting);
}

// Each tail that a crash during an append leaves, on a file system that made the file longer
// before it wrote all its pages, behind a log that a station wrote: dropped quietly, cut off,
// and the file goes on. Zeros before the last entry are damage: set aside whole, said.
TEST(ScoreOutbox, ACrashsTailIsDroppedQuietly) {
    evaltest::TempDir dir;
    const std::string path = (dir.path() / evalclient::score_outbox_file).string();
    {
        evalclient::ScoreOutbox outbox(path);
        outbox.open();
        outbox.add(records[0].entry, 0);
        outbox.add(records[3].entry, 5);
        outbox.note(1, OutboxNote::in_score_file);
    }
    const std::string log = evaltest::read_file(path);
    const std::string third =
        evalclient::encode_score_outbox({records[0], records[3], OutboxRecord(records[4].entry)});
    const std::string its =
        third.substr(evalclient::encode_score_outbox({records[0], records[3]}).size());
    const std::string head = its.substr(0, its.find('\n') + 1);
    // A longer entry, over several of a file system's pages, with [from, to) of the file zeros.
    const std::string long_its =
        evalclient::encode_score_outbox(
            {records[0], records[3], OutboxRecord({std::string(1600, 'x') + "\n", "dave"})})
            .substr(evalclient::encode_score_outbox({records[0], records[3]}).size());
    const auto page_hole = [&](std::size_t from, std::size_t to) {
        std::string tail = long_its;
        std::fill(tail.begin() + long(from - log.size()), tail.begin() + long(to - log.size()),
                  '\0');
        return tail;
    };
    const struct {
        const char* name;
        std::string tail;
    } tails[] = {
        {"its whole first line, then zeros", head + std::string(its.size() - head.size(), '\0')},
        {"the first bytes of that line, then zeros", head.substr(0, 4) + std::string(60, '\0')},
        {"zeros alone", std::string(its.size(), '\0')},
        {"its first line and a part of its body, then zeros",
         its.substr(0, head.size() + 9) + std::string(its.size() - head.size() - 9, '\0')},
        {"cut off", its.substr(0, its.size() - 1)},
        // Pages written out of order: zeros where one was not written yet.
        {"a page of its body not written", page_hole(1024, 1536)},
        {"its first line not written, up to a page's end", page_hole(log.size(), 512)},
    };
    for (const auto& t : tails) {
        evaltest::write_file(path, log + t.tail);
        evalclient::ScoreOutbox outbox(path);
        const evalclient::ScoreOutbox::Opened opened = outbox.open();
        EXPECT_EQ(opened.problem, "") << t.name;
        EXPECT_EQ(opened.moved_to, "") << t.name;
        ASSERT_EQ(texts(waiting(opened)),
                  (std::vector<std::string>{records[0].entry.record, records[3].entry.record}))
            << t.name;
        EXPECT_EQ(evaltest::read_file(path), log) << t.name;
        EXPECT_EQ(outbox.add({"next\n", "alice"}, 0), 3u);
        EXPECT_EQ(evalclient::decode_score_outbox(evaltest::read_file(path)).records.size(), 3u)
            << t.name;
    }
    // Zeros in an entry that a whole one follows are damage: set aside whole, nothing sent.
    const std::size_t note_head_end = log.rfind('\n', log.size() - 2);
    const std::size_t note_start = log.rfind('\n', note_head_end - 1) + 1;
    // So are zeros in the last entry that no unwritten page explains (a byte made 0).
    for (const auto& [where, size] :
         {std::pair<std::size_t, std::size_t>{log.size() - 10, 10},  // in the note's body
          {note_start, note_head_end - note_start},                  // over its first line
          {log.size() + head.size() + 3, 5}}) {                      // in the last entry
        std::string zeroed = log + its;
        std::fill_n(zeroed.begin() + static_cast<long>(where), size, '\0');
        evaltest::write_file(path, zeroed);
        evalclient::ScoreOutbox outbox(path);
        const evalclient::ScoreOutbox::Opened opened = outbox.open();
        EXPECT_NE(opened.problem, "") << where;
        EXPECT_TRUE(waiting(opened).empty()) << where;
        ASSERT_NE(opened.moved_to, "") << where;
        EXPECT_EQ(evaltest::read_file(opened.moved_to), zeroed) << where;
    }

    // A file that holds nothing, or only a first line cut off, is an empty outbox.
    for (const std::string& text : {std::string(), std::string("score records not yet"),
                                    std::string("score records") + std::string(9, '\0'),
                                    evalclient::encode_score_outbox({})}) {
        evaltest::write_file(path, text);
        evalclient::ScoreOutbox empty(path);
        const evalclient::ScoreOutbox::Opened none = empty.open();
        EXPECT_EQ(none.problem, "") << text;
        EXPECT_TRUE(waiting(none).empty());
        EXPECT_EQ(empty.add({"x\n", "alice"}, 0), 1u);
        EXPECT_EQ(evalclient::decode_score_outbox(evaltest::read_file(path)).records.size(), 1u);
    }
}

// The outbox is written only while it is a plain file of one name. A hard link to a file
// elsewhere is set aside and said; the other file's bytes stay as they were, also after a
// save. A link made while the station runs, or the file removed then (and another station
// making a new one), stops the writes: no record goes into a file that lost its name, and
// the new file is neither written nor removed.
TEST(ScoreOutbox, ALinkedOrRemovedFileIsNeverWrittenThrough) {
    evaltest::TempDir dir, elsewhere;
    const std::string path = (dir.path() / evalclient::score_outbox_file).string();
    const std::string outside = (elsewhere.path() / "notes.txt").string();
    const std::string text = evalclient::encode_score_outbox({records[0]});
    evaltest::write_file(outside, text);
    ASSERT_EQ(::link(outside.c_str(), path.c_str()), 0);
    {
        evalclient::ScoreOutbox outbox(path);
        const evalclient::ScoreOutbox::Opened opened = outbox.open();
        EXPECT_TRUE(opened.linked);
        EXPECT_TRUE(waiting(opened).empty());
        ASSERT_NE(opened.moved_to, "");
        const std::string said = evalclient::score_outbox_open_text(opened, path, "", "");
        for (const std::string& part : {path + " 不能使用：它共有 2 个名字（硬链接）",
                                        std::string("另一个名字下的文件也没有被改动")})
            EXPECT_NE(said.find(part), std::string::npos) << said;
        outbox.add({"saved\n", "alice"}, 0);
        EXPECT_EQ(evalclient::decode_score_outbox(evaltest::read_file(path)).records.size(), 1u);
        EXPECT_EQ(evaltest::read_file(outside), text);
        fs::remove(opened.moved_to);
    }
    // Linked while in use.
    fs::remove(path);
    evalclient::ScoreOutbox a(path);
    a.open();
    a.add({"a's\n", "alice"}, 0);
    const std::string a_text = evaltest::read_file(path);
    const std::string second = (elsewhere.path() / "second.txt").string();
    ASSERT_EQ(::link(path.c_str(), second.c_str()), 0);
    EXPECT_THROW(a.note(1, OutboxNote::in_score_file), evalclient::ScoreFileError);
    EXPECT_THROW(a.add({"more\n", "alice"}, 0), evalclient::ScoreFileError);
    EXPECT_NE(a.why_unwritable().find("硬链接"), std::string::npos) << a.why_unwritable();
    EXPECT_EQ(evaltest::read_file(second), a_text);
    fs::remove(second);
    // Renamed while in use: nothing more goes into it under its other name.
    fs::remove(path);
    {
        evalclient::ScoreOutbox c(path);
        c.open();
        c.add({"c's\n", "carol"}, 0);
        const std::string moved = (elsewhere.path() / "moved.txt").string(),
                          c_text = evaltest::read_file(path);
        fs::rename(path, moved);
        EXPECT_THROW(c.note(1, OutboxNote::in_score_file), evalclient::ScoreFileError);
        EXPECT_TRUE(c.taken());
        EXPECT_EQ(evaltest::read_file(moved), c_text);
    }
    // Removed while in use, and made anew by another station: the first's last note neither
    // removes nor writes the new file, and its next record does not go into the lost one.
    fs::remove(path);
    evalclient::ScoreOutbox b(path);
    b.open();
    b.add({"b's\n", "bob"}, 0);
    const std::string b_text = evaltest::read_file(path);
    evalclient::ScoreOutbox again(path);
    again.open();
    EXPECT_TRUE(again.taken());
    std::string why;
    const std::unique_ptr<evalclient::ScoreOutbox> own =
        evalclient::ScoreOutbox::make_own(path, why);
    ASSERT_TRUE(own) << why;
    own->add({"own\n", "carol"}, 0);
    const std::string own_text = evaltest::read_file(own->path());
    fs::remove(own->path());
    evaltest::write_file(own->path(), b_text);  // another file under its name
    for (evalclient::ScoreOutbox* gone : {&a, own.get()}) {
        EXPECT_THROW(gone->note(1, OutboxNote::in_score_file), evalclient::ScoreFileError);
        EXPECT_THROW(gone->note(1, OutboxNote::sent), evalclient::ScoreFileError);
        EXPECT_THROW(gone->add({"more\n", "alice"}, 0), evalclient::ScoreFileError);
        EXPECT_TRUE(gone->taken());
    }
    EXPECT_EQ(evaltest::read_file(path), b_text);
    EXPECT_EQ(evaltest::read_file(own->path()), b_text);
}

// One station at a time reads and sends from a file, whatever became of the folder's lock;
// one that cannot have it keeps a file of its own, which another start sends from once free.
// The lock holds the file that the path names once it is taken: an outbox removed, or
// renamed away (as another station sets a damaged one aside), between the open and the lock
// is not the one read and written, or the records written to it would go with it.
TEST(ScoreOutbox, AFileReplacedBeforeItsLockIsNotUsed) {
    evaltest::TempDir dir;
    const std::string path = (dir.path() / evalclient::score_outbox_file).string();
    const std::function<void()> losses[] = {
        [&] { fs::remove(path); },
        [&] { fs::rename(path, path + ".broken-20261217-101010-7"); },
    };
    for (const auto& lose : losses) {
        evaltest::write_file(path, evalclient::encode_score_outbox({records[0]}));
        before_next_lock = [&] {
            lose();
            evaltest::write_file(path, evalclient::encode_score_outbox({records[4]}));
        };
        {
            evalclient::ScoreOutbox box(path);
            const evalclient::ScoreOutbox::Opened opened = box.open();
            EXPECT_FALSE(before_next_lock);
            EXPECT_TRUE(waiting(opened).empty());
            EXPECT_EQ(texts(kept(opened)), std::vector<std::string>{records[4].entry.record});
            box.add({"after\n", "dave"}, 0);
            box.note(1, OutboxNote::in_score_file);  // the kept one goes now: the file stays
            const std::vector<OutboxRecord> on_disk =
                evalclient::decode_score_outbox(evaltest::read_file(path)).records;
            ASSERT_EQ(on_disk.size(), 2u);
            EXPECT_EQ(on_disk[1].entry.record, "after\n");
        }
        // A file made when none is there, lost before its lock: the record is not written to
        // it, and the add says that another station has the outbox.
        fs::remove(path);
        evalclient::ScoreOutbox box(path);
        box.open();
        before_next_lock = lose;
        EXPECT_THROW(box.add({"lost?\n", "erin"}, 0), evalclient::ScoreFileError);
        EXPECT_TRUE(box.taken());
        EXPECT_FALSE(before_next_lock);
        fs::remove(path + ".broken-20261217-101010-7");
    }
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
    EXPECT_TRUE(waiting(taken).empty());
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
    ASSERT_EQ(waiting(reopened->open()).size(), 1u);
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
        ASSERT_EQ(texts(waiting(opened)), std::vector<std::string>{text}) << file;
        later.note(1, OutboxNote::in_score_file);
        later.note(1, OutboxNote::sent);
        // A station's own file goes; the outbox, and a file of another name, stay.
        EXPECT_TRUE(file == own_path ? !fs::exists(file) : cut_back(file)) << file;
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
        EXPECT_EQ(waiting(opened).size(), 1u);  // what it holds, for the message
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
    ASSERT_EQ(waiting(opened).size(), 1u);
    EXPECT_EQ(outbox.writable(), can_write);
    if (can_write) {
        outbox.note(waiting(opened)[0].id, OutboxNote::sent);
        EXPECT_TRUE(cut_back(path.string()));
    } else {
        EXPECT_NE(outbox.why_unwritable().find("没有写入权限"), std::string::npos)
            << outbox.why_unwritable();
    }
}

TEST(ScoreOutbox, ABrokenTooLongOrUnreadableFileIsMovedAsideWithEveryByte) {
    evaltest::TempDir dir;
    const fs::path path = dir.path() / evalclient::score_outbox_file;
    // A changed byte in its second entry: nothing of it goes, it is kept aside.
    std::string broken = evalclient::encode_score_outbox({records[0], records[3]});
    broken[broken.size() - 3] ^= 0x01;
    evaltest::write_file(path, broken);
    {
        evalclient::ScoreOutbox outbox(path.string());
        const evalclient::ScoreOutbox::Opened opened = outbox.open();
        EXPECT_TRUE(waiting(opened).empty());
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
        EXPECT_TRUE(waiting(opened).empty());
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
        EXPECT_TRUE(waiting(folder).empty());
        EXPECT_NE(folder.problem, "");
        EXPECT_TRUE(fs::is_directory(fs::path(folder.moved_to) / "inner"));
    }
    const fs::path target = dir.path() / "elsewhere";
    evaltest::write_file(target, evalclient::encode_score_outbox({records[0]}));
    fs::create_symlink(target, path);
    {
        evalclient::ScoreOutbox outbox(path.string());
        const evalclient::ScoreOutbox::Opened link = outbox.open();
        EXPECT_TRUE(waiting(link).empty());
        EXPECT_TRUE(fs::is_symlink(link.moved_to)) << link.problem;
    }
    ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0);
    {
        evalclient::ScoreOutbox outbox(path.string());
        const evalclient::ScoreOutbox::Opened fifo = outbox.open();
        EXPECT_TRUE(waiting(fifo).empty());
        EXPECT_NE(fifo.moved_to, "") << fifo.problem;
    }

    // No name beside it can be had: the file stays as it is, and nothing of it goes.
    const fs::path longest = dir.path() / std::string(250, 'q');
    evaltest::write_file(longest, broken);
    evalclient::ScoreOutbox stuck(longest.string());
    const evalclient::ScoreOutbox::Opened opened = stuck.open();
    EXPECT_FALSE(stuck.writable());
    EXPECT_EQ(opened.moved_to, "");
    EXPECT_EQ(waiting(opened).size(), 1u);
    EXPECT_NE(stuck.why_unwritable().find(longest.string()), std::string::npos)
        << stuck.why_unwritable();
    EXPECT_EQ(evaltest::read_file(longest), broken);
}

// Where score.txt holds a record: at or past the size that it had before the record went
// there and before the end that it had at the start, more often than the copies there that
// are other records' own.
TEST(ScoreOutbox, ScoreFileHoldsARecordPastItsPlace) {
    evaltest::TempDir dir;
    const std::string score = (dir.path() / "score.txt").string();
    evaltest::write_file(score, "aaa\nbbb\naaa\n");
    const struct {
        std::string record;
        std::uint64_t from, to;
        std::size_t others;
        bool holds;
    } cases[] = {
        {"aaa\n", 0, 99, 0, true},  {"aaa\n", 8, 99, 0, true}, {"bbb\n", 8, 99, 0, false},
        {"bbb\n", 99, 99, 0, true},  // shorter now than then: looked for from its start
        {"ccc\n", 0, 99, 0, false}, {"aaa\n", 0, 99, 1, true}, {"aaa\n", 0, 99, 2, false},
        {"aaa\n", 8, 99, 1, false}, {"aaa\n", 0, 8, 1, false},  // past the end: this start's
    };
    for (const auto& c : cases)
        EXPECT_EQ(evalclient::score_file_holds(score, c.record, c.from, c.to, c.others), c.holds)
            << c.record << c.from << " " << c.to << " " << c.others;
    EXPECT_FALSE(evalclient::score_file_holds(score + ".missing", "aaa\n", 0, 99, 0));
}

// The copies of a record's bytes that others put into score.txt at or after its mark: those
// noted there with a mark as late, and those before it with the same mark.
TEST(ScoreOutbox, TheCopiesOfOtherRecordsAreCounted) {
    const ScoreEntry r{"same\n", "alice"};
    const std::vector<OutboxRecord> log = {
        {r, false, OutboxState::waiting, 0},  // score.txt refused both
        {r, false, OutboxState::waiting, 0},
        {r, true, OutboxState::gone, 0},  // then took it: its copy is past both marks
        {{"other\n", "alice"}, false, OutboxState::waiting, 0},
        {r, false, OutboxState::gone, 30},    // lacking, later: the earlier copies are before
        {r, true, OutboxState::waiting, 40},  // past every mark
    };
    evaltest::TempDir dir;
    const std::string path = (dir.path() / evalclient::score_outbox_file).string();
    evaltest::write_file(path, evalclient::encode_score_outbox(log));
    evalclient::ScoreOutbox outbox(path);
    const evalclient::ScoreOutbox::Opened opened = outbox.open();
    std::vector<std::pair<std::uint64_t, std::size_t>> others;
    for (const evalclient::ScoreOutbox::Held& h : opened.records)
        if (!h.record.in_score_file) others.push_back({h.id, h.others});
    std::sort(others.begin(), others.end());
    EXPECT_EQ(others,
              (std::vector<std::pair<std::uint64_t, std::size_t>>{{1, 2}, {2, 3}, {4, 0}, {5, 1}}));
}

TEST(ScoreOutbox, TheStartSaysWhatItFoundTruly) {
    using Held = evalclient::ScoreOutbox::Held;
    evalclient::ScoreOutbox::Opened fine;
    EXPECT_EQ(evalclient::score_outbox_open_text(fine, "o.txt", "", ""), "");
    evalclient::ScoreOutbox::Opened stuck;
    stuck.records = {Held{records[0], 0}, Held{records[1], 0}};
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
