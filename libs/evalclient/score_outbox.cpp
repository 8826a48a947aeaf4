#include "evalclient/score_outbox.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <ctime>
#include <unordered_map>

#include "evalclient/score_file.h"

namespace evalclient {

namespace {

const std::string first_line = "score records not yet sent, format 3\n";
constexpr std::size_t longest_head = 40;  // of an entry's first line

// The CRC-32 of `data` in 8 lower-case hex digits.
std::string hex_crc(std::string_view data) {
    auto v = static_cast<std::uint32_t>(
        ::crc32(0, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size())));
    std::string out(8, '0');
    for (int i = 7; i >= 0; --i, v >>= 4)
        out[static_cast<std::size_t>(i)] = "0123456789abcdef"[v & 15];
    return out;
}

// Whether `hex` (8 lower-case hex digits) is the CRC-32 of `data`.
bool crc_is(std::string_view hex, std::string_view data) {
    std::uint32_t v = 0;
    const auto [end, ec] = std::from_chars(hex.data(), hex.data() + hex.size(), v, 16);
    return hex.size() == 8 && ec == std::errc() && end == hex.data() + hex.size() &&
           hex.find_first_of("ABCDEF") == std::string_view::npos &&
           v == ::crc32(0, reinterpret_cast<const Bytef*>(data.data()),
                        static_cast<uInt>(data.size()));
}

std::string entry(const std::string& body) {
    const std::string head = std::to_string(body.size()) + " " + hex_crc(body);
    return head + " " + hex_crc(head) + "\n" + body + "\n";
}

std::string record_body(std::uint64_t n, const OutboxRecord& r) {
    return "record " + std::to_string(n) + "\nin score.txt " + (r.in_score_file ? "1 " : "0 ") +
           std::to_string(r.score_size) + "\nuser " + std::to_string(r.entry.username.size()) +
           "\n" + r.entry.username + "\n" + r.entry.record;
}

const char* const note_kinds[] = {"sent ", "set aside ", "in score.txt "};  // by OutboxNote

void apply(OutboxMark& m, OutboxNote what) {
    if (what == OutboxNote::in_score_file)
        m.in_score_file = true;
    else
        m.state = OutboxState::gone;
}

// Whether the file still keeps a record for its sake: to send it, or to write it to score.txt.
bool kept(const OutboxMark& m) { return m.state == OutboxState::waiting || !m.in_score_file; }

// A decimal number that is all of `text`.
bool number(std::string_view text, std::uint64_t& n) {
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
    return ec == std::errc() && end == text.data() + text.size() && !text.empty();
}

// "KEY N": N.
bool keyed(std::string_view l, std::string_view key, std::uint64_t& n) {
    return l.substr(0, key.size()) == key && number(l.substr(key.size()), n);
}

// The line at `at` without its line feed; false when the text ends first.
bool line(std::string_view text, std::size_t& at, std::string_view& out) {
    const std::size_t end = text.find('\n', at);
    if (end == std::string_view::npos) return false;
    out = text.substr(at, end - at);
    at = end + 1;
    return true;
}

// One entry's body onto `c`: a note onto the record that it names, or the next record;
// false when it is neither.
bool read_body(std::string_view body, OutboxContent& c) {
    std::size_t at = 0;
    std::string_view l, score, users;
    std::uint64_t n = 0, user = 0;
    if (!line(body, at, l)) {
        for (int what = 0; what < 3; ++what)
            if (keyed(body, note_kinds[what], n) && n >= c.first &&
                n - c.first < c.records.size()) {
                apply(c.records[n - c.first], static_cast<OutboxNote>(what));
                return true;
            }
        return false;
    }
    OutboxRecord r;
    if (!keyed(l, "record ", n) || (c.records.empty() ? n == 0 : n != c.first + c.records.size()) ||
        !line(body, at, score) ||
        (score.substr(0, 15) != "in score.txt 0 " && score.substr(0, 15) != "in score.txt 1 ") ||
        !number(score.substr(15), r.score_size) || !line(body, at, users) ||
        !keyed(users, "user ", user) || user >= body.size() - at || body[at + user] != '\n')
        return false;
    if (c.records.empty()) c.first = n;
    r.in_score_file = score[13] == '1';
    r.entry.username = std::string(body.substr(at, user));
    r.entry.record = std::string(body.substr(at + user + 1));
    c.records.push_back(std::move(r));
    return true;
}

// An entry's first line "L B H" whose H checks: L and B.
bool entry_head(std::string_view head, std::uint64_t& length, std::string_view& body_crc) {
    const std::size_t first = head.find(' '), last = head.rfind(' ');
    if (first == std::string_view::npos || first == last ||
        !crc_is(head.substr(last + 1), head.substr(0, last)) ||
        !number(head.substr(0, first), length))
        return false;
    body_crc = head.substr(first + 1, last - first - 1);
    return true;
}

// The least that a file system leaves unwritten: a crash's zeros inside a file start and end
// at such a boundary (or where the file ended before).
constexpr std::size_t hole_unit = 512;

// Whether `filled` from `at` on (the last entry, cut off by the end of the file's bytes, or
// with zeros where a crash left pages unwritten) is what a crash during its append can leave:
// each run of zeros starts at `at` or a unit boundary and ends at one, and there is one. With
// the entry's body `length` (its first line checks), nothing follows its extent; else its
// first line holds zeros and no line after them is the first line of an entry.
bool torn(std::string_view filled, std::size_t at, const std::uint64_t* length) {
    const std::string_view rest = filled.substr(at);
    const std::size_t end = rest.find('\n'), first_zero = rest.find('\0');
    for (std::size_t a = first_zero; a != std::string_view::npos;) {
        const std::size_t b = rest.find_first_not_of('\0', a);  // the zeros at the end are cut
        if ((a != 0 && (at + a) % hole_unit != 0) || (at + b) % hole_unit != 0) return false;
        a = rest.find('\0', b);
    }
    if (first_zero == std::string_view::npos) return false;
    if (length) return rest.size() - end - 2 <= *length;
    if (first_zero > std::min(end, longest_head)) return false;
    std::uint64_t n = 0;
    std::string_view b, l;
    for (std::size_t from = 0; line(rest, from, l);)
        if (entry_head(l.substr(std::min(l.find_first_not_of('\0'), l.size())), n, b)) return false;
    return true;
}

// The entries after the first line of `filled` (the text without the zeros at its end); what
// follows the last whole one is a torn entry when a crash can have left it, else damage.
void decode_log(std::string_view filled, OutboxContent& c) {
    std::size_t at = c.whole = first_line.size();
    const auto fail = [&](const char* what) {
        c.error = "第 " + std::to_string(at) + " 字节处" + what;
    };
    for (; at < filled.size(); c.whole = at) {
        const std::string_view rest = filled.substr(at);
        const std::size_t end = rest.find('\n');
        std::uint64_t length = 0;
        std::string_view body_crc;
        if (end == std::string_view::npos && rest.size() <= longest_head) return;  // torn
        if (end == std::string_view::npos || end > longest_head)
            return torn(filled, at, nullptr) ? void() : fail("的条目头不完整");
        if (!entry_head(rest.substr(0, end), length, body_crc))
            return torn(filled, at, nullptr) ? void() : fail("的条目头已损坏");
        if (rest.size() - end - 1 <= length) return;  // torn: its line feed is not there
        const std::string_view body = rest.substr(end + 1, length);
        if (rest[end + 1 + length] != '\n' || !crc_is(body_crc, body))
            return torn(filled, at, &length) ? void() : fail("的条目与其校验和不符（被改动过）");
        if (!read_body(body, c)) return fail("的条目不是成绩记录或对它的记载");
        at += end + 2 + length;
    }
}

std::string folder_of(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string name_of(const std::string& path) { return path.substr(path.find_last_of('/') + 1); }

void sync_folder(const std::string& path) {
    const int fd = ::open(folder_of(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

[[noreturn]] void fail_outbox(const std::string& path, int err) {
    throw ScoreFileError("无法写入 " + path + "：" + file_cause_text(err), err);
}

std::string unnoted_text(const std::string& path, int err) {
    return "无法在 " + path + " 中记下哪条记录已上传：" + file_cause_text(err);
}

int write_all(int fd, std::string_view data, std::uint64_t at) {
    while (!data.empty()) {
        const ssize_t n = ::pwrite(fd, data.data(), data.size(), static_cast<off_t>(at));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return errno;
        data.remove_prefix(static_cast<std::size_t>(n));
        at += static_cast<std::uint64_t>(n);
    }
    return ::fdatasync(fd) == 0 ? 0 : errno;
}

// `fd` cut to `size` and flushed; 0 or the cause.
int cut(int fd, std::uint64_t size) {
    return ::ftruncate(fd, static_cast<off_t>(size)) == 0 && ::fdatasync(fd) == 0 ? 0 : errno;
}

// `size` bytes of `fd` from `from` into `text`.
bool read_at(int fd, std::uint64_t from, std::size_t size, std::string& text) {
    text.resize(size);
    for (std::size_t done = 0; done < size;) {
        const ssize_t n =
            ::pread(fd, text.data() + done, size - done, static_cast<off_t>(from + done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// The whole plain file of one name at `fd` (-1: it could not be opened, for `err`) into
// `text`; else what is wrong, in the station's words.
std::string read_whole(int fd, int err, std::string& text, bool& linked) {
    struct stat st {};
    if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
        return err == EISDIR ? "它是一个文件夹，不是文件" : "它不是普通文件";
    if ((linked = st.st_nlink > 1))
        return "它共有 " + std::to_string(st.st_nlink) +
               " 个名字（硬链接），写入它也会改动另一个名字下的文件";
    if (static_cast<std::size_t>(st.st_size) > score_outbox_read_limit)
        return "文件有 " + std::to_string(st.st_size) + " 字节，超过工作站读取的上限 " +
               std::to_string(score_outbox_read_limit) + " 字节（64 MiB），其后的内容没有读";
    if (!read_at(fd, 0, static_cast<std::size_t>(st.st_size), text))
        return "读取失败（" + file_cause_text(errno) + "）";
    return {};
}

// 0 when `path` names the file at `fd` and no other name does; else ESTALE (it lost that
// name: removed, renamed or replaced) or EMLINK (a hard link gives it another).
int named_once(int fd, const std::string& path) {
    struct stat held {
    }, named{};
    if (::fstat(fd, &held) != 0 || ::lstat(path.c_str(), &named) != 0 ||
        held.st_ino != named.st_ino || held.st_dev != named.st_dev)
        return ESTALE;
    return held.st_nlink > 1 ? EMLINK : 0;
}

// `fd` (-1: not opened, errno says why) locked for this station while `path` names it; else
// -1 and `err` (EWOULDBLOCK: another station holds it; ESTALE: it lost that name meanwhile).
// One of more names is held too: its reading says so, and no write goes through it.
int hold(int fd, const std::string& path, int& err) {
    err = fd < 0                                ? errno
          : ::flock(fd, LOCK_EX | LOCK_NB) != 0 ? errno
          : named_once(fd, path) == ESTALE      ? ESTALE
                                                : 0;
    if (err != 0 && fd >= 0) ::close(fd);
    return err == 0 ? fd : -1;
}

// The empty file `made` at `path` (-1: not made, errno says why) held, its name flushed;
// throws when it cannot be (`taken`: another station made it meanwhile, or has it).
int make(int made, const std::string& path, bool& taken) {
    int err = 0;
    struct stat st {};
    int fd = hold(made, path, err);
    if (fd >= 0 && (::fstat(fd, &st) != 0 || st.st_size != 0)) {
        ::close(fd);
        fd = -1;
        err = EWOULDBLOCK;
    }
    if ((taken = err == EWOULDBLOCK || err == ESTALE))
        throw ScoreFileError("另一个工作站正在使用 " + path, err);
    if (fd < 0) fail_outbox(path, err);
    sync_folder(path);
    return fd;
}

}  // namespace

std::string encode_score_outbox(const std::vector<OutboxRecord>& records) {
    std::string text = first_line;
    for (std::size_t i = 0; i < records.size(); ++i) {
        text += entry(record_body(i + 1, records[i]));
        if (records[i].state == OutboxState::gone)
            text += entry(note_kinds[int(OutboxNote::set_aside)] + std::to_string(i + 1));
    }
    return text;
}

OutboxContent decode_score_outbox(std::string_view text) {
    OutboxContent c;
    const std::string_view filled = text.substr(0, text.find_last_not_of('\0') + 1);
    if (text.substr(0, first_line.size()) == first_line)
        decode_log(filled, c);
    else if (filled.size() > first_line.size() || first_line.compare(0, filled.size(), filled) != 0)
        c.error = "第一行不是“score records not yet sent, format 3”";
    return c;
}

std::vector<std::string> score_outbox_own_files(const std::string& path) {
    std::vector<std::string> own;
    const std::string prefix = name_of(path) + ".station-";
    if (DIR* dir = ::opendir(folder_of(path).c_str())) {
        while (const dirent* e = ::readdir(dir)) {
            const std::string name = e->d_name;
            if (name.rfind(prefix, 0) == 0 && name.find(".broken-") == std::string::npos)
                own.push_back(folder_of(path) + "/" + name);  // one set aside stays aside
        }
        ::closedir(dir);
    }
    std::sort(own.begin(), own.end());
    return own;
}

bool score_file_holds(const std::string& path, const std::string& record, std::uint64_t from,
                      std::uint64_t to, std::size_t others) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    struct stat st {};
    std::string text;
    if (fd >= 0 && ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        to = std::min<std::uint64_t>(to, static_cast<std::uint64_t>(st.st_size));
        const std::uint64_t start = std::max<std::uint64_t>(
            from <= to ? from : 0, to > score_outbox_read_limit ? to - score_outbox_read_limit : 0);
        if (!read_at(fd, start, static_cast<std::size_t>(to - start), text)) text.clear();
    }
    if (fd >= 0) ::close(fd);
    std::size_t copies = 0;
    for (std::size_t at = text.find(record); at != std::string::npos && copies <= others;
         at = text.find(record, at + std::max<std::size_t>(record.size(), 1)))
        ++copies;
    return copies > others;
}

ScoreOutbox::ScoreOutbox(std::string path) : path_(std::move(path)) {}

ScoreOutbox::~ScoreOutbox() {
    if (fd_ >= 0 && live_ == 0 && writable()) nothing_waits();  // a station's own goes
    if (fd_ >= 0) ::close(fd_);
}

std::unique_ptr<ScoreOutbox> ScoreOutbox::make_own(const std::string& path, std::string& why,
                                                   int* cause) {
    auto own = std::make_unique<ScoreOutbox>(path + ".station-XXXXXX");
    try {
        own->fd_ = make(::mkostemp(own->path_.data(), O_CLOEXEC), own->path_, own->taken_);
    } catch (const ScoreFileError& e) {
        why = std::string("无法另建本工作站自己的未上传记录文件：") + e.what();
        if (cause) *cause = e.error_number();
        return nullptr;
    }
    return own;
}

namespace {

// For each record that score.txt lacks by the notes (by its index): the copies of its bytes
// that others put there at or after its mark, as each record goes there in the order of
// the file: those noted there with a mark as late, and those before it with the same mark.
std::unordered_map<std::size_t, std::size_t> others_after_mark(
    const std::vector<OutboxRecord>& rs) {
    std::unordered_multimap<std::string_view, std::size_t> lacking;
    std::unordered_map<std::size_t, std::size_t> others;
    for (std::size_t i = 0; i < rs.size(); ++i)
        if (!rs[i].in_score_file) lacking.emplace(rs[i].entry.record, i);
    for (std::size_t q = 0; q < rs.size() && !lacking.empty(); ++q)
        for (auto [at, end] = lacking.equal_range(rs[q].entry.record); at != end; ++at)
            others[at->second] += q != at->second && (rs[q].in_score_file || q < at->second) &&
                                  rs[q].score_size >= rs[at->second].score_size;
    return others;
}

}  // namespace

void ScoreOutbox::unwritable(std::string why, int cause) {
    unwritable_ = std::move(why);
    unwritable_cause_ = cause;
}

ScoreOutbox::Opened ScoreOutbox::open() {
    Opened opened;
    int err = ESTALE, fd = -1;
    for (int tries = 0; fd < 0 && err == ESTALE && tries < 8; ++tries)  // lost before held
        fd = hold(::open(path_.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK), path_, err);
    if (fd < 0 && err == ENOENT) return opened;
    if ((opened.taken = taken_ = fd < 0 && err == EWOULDBLOCK)) {
        unwritable("另一个工作站正在使用 " + path_, err);
        return opened;
    }
    if (fd < 0 && (err == EACCES || err == EPERM || err == EROFS)) {
        // Its records cannot be noted: none of them may go, or they would go at every start.
        unwritable(unnoted_text(path_, err), err);
        fd = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    } else if (fd < 0 && err != EISDIR && err != ELOOP && err != ENXIO) {
        unwritable(
            "无法锁定 " + path_ + "，不能确定没有别的工作站同时使用它：" + file_cause_text(err),
            err);
        return opened;
    }
    std::string text;
    const std::string unread = read_whole(fd, err, text, opened.linked);
    OutboxContent content = unread.empty() ? decode_score_outbox(text) : OutboxContent{};
    opened.problem = !writable() ? std::string() : unread.empty() ? content.error : unread;
    if (!writable() || !opened.problem.empty()) {
        // Set aside whole when it cannot be trusted; where it stays, nothing of it goes.
        if (!opened.problem.empty()) opened.moved_to = set_aside(opened.problem);
        if (fd >= 0) ::close(fd);
        if (!opened.moved_to.empty()) return opened;
    } else {
        fd_ = fd;
        first_ = content.first;
        marks_.reserve(content.records.size());
        for (const OutboxRecord& r : content.records) {
            marks_.push_back(r);
            live_ += kept(r);
        }
        end_ = content.whole;  // a torn last entry cut off
        if (end_ != text.size() && (err = cut(fd_, end_)) != 0)
            unwritable("无法删去 " + path_ + " 末尾不完整的条目：" + file_cause_text(err), err);
        if (live_ == 0 && writable()) nothing_waits();
    }
    const auto others = others_after_mark(content.records);
    for (std::size_t i = 0; i < content.records.size(); ++i) {
        OutboxRecord& r = content.records[i];
        const auto o = others.find(i);
        if (kept(r))
            opened.records.push_back(
                {std::move(r), content.first + i, o == others.end() ? 0 : o->second});
    }
    return opened;
}

std::string ScoreOutbox::set_aside(const std::string& why) {
    struct stat st {};
    ::lstat(path_.c_str(), &st);
    char stamp[32] = "";
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", localtime_r(&now, &local));
    const std::string aside = path_ + ".broken-" + stamp + "-" + std::to_string(st.st_ino);
    if (std::rename(path_.c_str(), aside.c_str()) == 0) {
        sync_folder(path_);
        return aside;
    }
    const int err = errno;
    unwritable("无法把 " + path_ + " 改名移开（" + why + "）：" + file_cause_text(err), err);
    return {};
}

std::uint64_t ScoreOutbox::add(const ScoreEntry& e, std::uint64_t score_size) {
    if (!writable()) throw ScoreFileError(unwritable_, unwritable_cause_);
    if (fd_ < 0)  // made here, unless another station made it meanwhile
        fd_ = make(
            ::open(path_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0644),
            path_, taken_);
    const std::uint64_t n = first_ + marks_.size();
    append(record_body(n, {e, false, OutboxState::waiting, score_size}));
    marks_.push_back({false, OutboxState::waiting});
    ++live_;
    return n;
}

void ScoreOutbox::append(const std::string& body) {
    // Written only while it is a plain file of one name: never through another name, nor
    // into one that lost its name (another station may have made the outbox anew).
    if (const int err = named_once(fd_, path_)) {
        taken_ = err == ESTALE;
        unwritable("无法写入 " + path_ + "：" +
                       (taken_ ? std::string("它在工作站运行时被删除或替换了")
                               : "它有了另一个名字（硬链接），写入它也会改动另一个名字下的文件"),
                   err);
        throw ScoreFileError(unwritable_, err);
    }
    const std::string text = (end_ == 0 ? first_line : std::string()) + entry(body);
    if (const int err = write_all(fd_, text, end_)) {
        // A piece that cannot be cut off would read as damage: no more goes into it.
        if (::ftruncate(fd_, static_cast<off_t>(end_)) != 0)
            unwritable("无法写入 " + path_ + "：" + file_cause_text(err), err);
        fail_outbox(path_, err);
    }
    end_ += text.size();
}

bool ScoreOutbox::can_note() {
    if (!writable()) return false;
    // Made immutable or append-only, or its file system read-only, meanwhile.
    int flags = 0, err = 0;
    struct statvfs fs {};
    if (fd_ >= 0 && ::ioctl(fd_, FS_IOC_GETFLAGS, &flags) == 0 &&
        (flags & (FS_IMMUTABLE_FL | FS_APPEND_FL)) != 0)
        err = EPERM;
    else if (fd_ >= 0 && ::fstatvfs(fd_, &fs) == 0 && (fs.f_flag & ST_RDONLY) != 0)
        err = EROFS;
    if (err != 0) unwritable(unnoted_text(path_, err), err);
    return err == 0;
}

void ScoreOutbox::note(std::uint64_t n, OutboxNote what) {
    if (fd_ < 0 || n < first_ || n - first_ >= marks_.size()) return;
    OutboxMark& m = marks_[n - first_];
    const bool was_kept = kept(m);
    append(note_kinds[int(what)] + std::to_string(n));
    apply(m, what);
    if (was_kept && !kept(m) && --live_ == 0) nothing_waits();
}

void ScoreOutbox::nothing_waits() {
    // A station's own file goes while its name still names the file held (no other station
    // makes a file of that name); the outbox stays, cut back to its first line, so that the
    // file that a station holds is always the one its name gives.
    const bool own = name_of(path_).rfind(std::string(score_outbox_file) + ".station-", 0) == 0;
    if (own && named_once(fd_, path_) == 0 && ::unlink(path_.c_str()) == 0) {
        sync_folder(path_);
        ::close(fd_);
        fd_ = -1;
        end_ = 0;
    } else if (end_ > first_line.size() && cut(fd_, first_line.size()) == 0) {
        end_ = first_line.size();
    }
}

}  // namespace evalclient
