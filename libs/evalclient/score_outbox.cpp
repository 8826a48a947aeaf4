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
#include <cstdio>
#include <ctime>
#include <string_view>

#include "evalclient/score_file.h"

namespace evalclient {

namespace {

constexpr std::size_t longest_head = 40;  // of a log entry's first line

std::string header(int format) {
    return "score records not yet sent, format " + std::to_string(format) + "\n";
}

std::string hex_crc32(std::string_view data) {
    char out[9];
    std::snprintf(
        out, sizeof out, "%08lx",
        ::crc32(0, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size())));
    return out;
}

std::string entry(const std::string& body) {
    const std::string head = std::to_string(body.size()) + " " + hex_crc32(body);
    return head + " " + hex_crc32(head) + "\n" + body + "\n";
}

std::string record_body(std::uint64_t n, const OutboxRecord& r) {
    return "record " + std::to_string(n) + "\nin score.txt " + (r.in_score_file ? "1 " : "0 ") +
           std::to_string(r.score_size) + "\nuser " + std::to_string(r.entry.username.size()) +
           "\n" + r.entry.username + "\n" + r.entry.record;
}

std::string note_body(OutboxNote what, std::uint64_t n) {
    static const char* const kinds[] = {"sent ", "set aside ", "in score.txt "};  // by OutboxNote
    return kinds[static_cast<int>(what)] + std::to_string(n);
}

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

std::string at_text(std::size_t at) { return "第 " + std::to_string(at) + " 字节处"; }

// A note's body onto the record that it names; false when it is none.
bool read_note(std::string_view body, OutboxContent& c) {
    std::uint64_t n = 0;
    const bool in_score = keyed(body, "in score.txt ", n);
    if ((!in_score && !keyed(body, "sent ", n) && !keyed(body, "set aside ", n)) || n == 0 ||
        n > c.records.size())
        return false;
    OutboxRecord& r = c.records[n - 1];
    r.in_score_file = r.in_score_file || in_score;
    if (!in_score || r.state != OutboxState::waiting)  // gone from the queue
        r.state = r.in_score_file ? OutboxState::done : OutboxState::kept;
    return true;
}

// One entry's body onto `c`; false when it does not fit.
bool read_body(std::string_view body, OutboxContent& c) {
    std::size_t at = 0;
    std::string_view l, score, users;
    if (!line(body, at, l)) return read_note(body, c);
    OutboxRecord r;
    std::uint64_t n = 0, user = 0;
    if (!keyed(l, "record ", n) || n != c.records.size() + 1 || !line(body, at, score) ||
        (score.substr(0, 15) != "in score.txt 0 " && score.substr(0, 15) != "in score.txt 1 ") ||
        !number(score.substr(15), r.score_size) || !line(body, at, users) ||
        !keyed(users, "user ", user) || user >= body.size() - at || body[at + user] != '\n')
        return false;
    r.in_score_file = score[13] == '1';
    r.entry.username = std::string(body.substr(at, user));
    r.entry.record = std::string(body.substr(at + user + 1));
    c.records.push_back(std::move(r));
    return true;
}

void decode_log(std::string_view text, std::size_t at, OutboxContent& c) {
    const auto fail = [&](const char* what) { c.error = at_text(at) + what; };
    for (c.whole = at; at < text.size(); c.whole = at) {
        const std::string_view rest = text.substr(at);
        const std::size_t end = rest.find('\n');
        if (end == std::string_view::npos || end > longest_head) {
            // A first line cut off, or the zeros that a crash may leave past the end.
            c.torn = (end == std::string_view::npos && rest.size() <= longest_head) ||
                     rest.find_first_not_of('\0') == std::string_view::npos;
            return c.torn ? void() : fail("的条目头不完整");
        }
        const std::string_view head = rest.substr(0, end);
        const std::size_t first = head.find(' '), last = head.rfind(' ');
        std::uint64_t length = 0;
        if (first == last || hex_crc32(head.substr(0, last)) != head.substr(last + 1) ||
            !number(head.substr(0, first), length))
            return fail("的条目头已损坏");
        if (rest.size() - end - 1 <= length) {
            c.torn = true;
            return;
        }
        const std::string_view body = rest.substr(end + 1, length);
        if (rest[end + 1 + length] != '\n' ||
            hex_crc32(body) != head.substr(first + 1, last - first - 1))
            return fail("的条目与其校验和不符（被改动过）");
        if (!read_body(body, c)) return fail("的条目不是成绩记录或对它的记载");
        at += end + 2 + length;
    }
}

// The earlier formats: per record "user N", N bytes, "record M", M bytes, each value
// followed by a line feed, and in format 2 the lines "in score.txt F" and "state S".
void decode_earlier(std::string_view text, std::size_t at, OutboxContent& c) {
    const auto fail = [&](std::size_t where, bool ended, const char* what) {
        c.torn = ended;
        c.error = at_text(where) + what;
    };
    for (c.whole = at; at < text.size(); c.whole = at) {
        OutboxRecord r;
        for (const auto& [key, value] :
             {std::pair<std::string_view, std::string*>{"user ", &r.entry.username},
              {"record ", &r.entry.record}}) {
            const std::size_t from = at;
            std::string_view l;
            std::uint64_t n = 0;
            if (!line(text, at, l)) return fail(from, true, "的记录不完整");
            if (!keyed(l, key, n)) return fail(from, false, "不是所应有的一行");
            if (n >= text.size() - at) return fail(from, true, "的记录不完整");
            if (text[at + n] != '\n') return fail(from, false, "的长度与内容不符");
            *value = std::string(text.substr(at, n));
            at += n + 1;
        }
        const std::size_t from = at;
        std::string_view flag, state;
        if (c.format == 2 && !(line(text, at, flag) && line(text, at, state)))
            return fail(from, true, "的记录不完整");
        if (c.format == 2 && ((flag != "in score.txt 0" && flag != "in score.txt 1") ||
                              (state != "state -" && state != "state +" && state != "state !")))
            return fail(from, false, "不是所应有的一行");
        r.in_score_file = c.format == 1 || flag.back() == '1';
        if (c.format == 2) r.state = static_cast<OutboxState>(state.back());
        c.records.push_back(std::move(r));
    }
}

std::string folder_of(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string name_of(const std::string& path) { return path.substr(path.find_last_of('/') + 1); }

// The files beside `path` whose names begin with `prefix`, in order.
std::vector<std::string> files_beside(const std::string& path, const std::string& prefix) {
    std::vector<std::string> found;
    if (DIR* dir = ::opendir(folder_of(path).c_str())) {
        while (const dirent* e = ::readdir(dir))
            if (std::string_view(e->d_name).substr(0, prefix.size()) == prefix)
                found.push_back(folder_of(path) + "/" + e->d_name);
        ::closedir(dir);
    }
    std::sort(found.begin(), found.end());
    return found;
}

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

// The whole regular file at `fd` (-1: it could not be opened, for `err`) into `text`; else
// what is wrong, in the station's words.
std::string read_whole(int fd, int err, std::string& text) {
    struct stat st {};
    if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
        return err == EISDIR ? "它是一个文件夹，不是文件" : "它不是普通文件";
    if (static_cast<std::size_t>(st.st_size) > score_outbox_read_limit)
        return "文件有 " + std::to_string(st.st_size) + " 字节，超过工作站读取的上限 " +
               std::to_string(score_outbox_read_limit) + " 字节（64 MiB），其后的内容没有读";
    if (!read_at(fd, 0, static_cast<std::size_t>(st.st_size), text))
        return "读取失败（" + file_cause_text(errno) + "）";
    return {};
}

// `fd` locked for this station, while `path` still names its file; else -1 and `err`
// (EWOULDBLOCK: another station holds it; ESTALE: removed or replaced meanwhile).
int lock(int fd, const std::string& path, int& err) {
    struct stat a {
    }, b{};
    err = fd < 0 ? errno : ::flock(fd, LOCK_EX | LOCK_NB) != 0 ? errno : 0;
    if (fd < 0) return -1;
    if (err == 0 && ::fstat(fd, &a) == 0 && ::lstat(path.c_str(), &b) == 0 &&
        a.st_ino == b.st_ino && a.st_dev == b.st_dev)
        return fd;
    if (err == 0) err = ESTALE;
    ::close(fd);
    return -1;
}

// The pieces of rewrites (".NAME.tmp-*") that a crash cut off: nobody holds them.
std::size_t remove_stale_pieces(const std::string& path) {
    std::size_t removed = 0;
    for (const std::string& piece : files_beside(path, "." + name_of(path) + ".tmp-")) {
        int err = 0;
        const int fd = lock(::open(piece.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW), piece, err);
        if (fd < 0) continue;
        removed += ::unlink(piece.c_str()) == 0;
        ::close(fd);
    }
    return removed;
}

// Writes `text` into the new file `fd` (-1: not made, for `err`) at `path` and flushes it
// and its folder; throws, the file removed, when it cannot.
int fill(int fd, int err, const std::string& path, const std::string& text) {
    if (fd >= 0 && (err = write_all(fd, text, 0)) != 0) {
        ::unlink(path.c_str());
        ::close(fd);
    }
    if (fd < 0 || err != 0) fail_outbox(path, err);
    sync_folder(path);
    return fd;
}

}  // namespace

std::string encode_score_outbox(const std::vector<OutboxRecord>& records) {
    std::string text = header(3);
    for (std::size_t i = 0; i < records.size(); ++i) {
        text += entry(record_body(i + 1, records[i]));
        if (records[i].state != OutboxState::waiting)
            text += entry(note_body(OutboxNote::set_aside, i + 1));
    }
    return text;
}

OutboxContent decode_score_outbox(std::string text) {
    OutboxContent c;
    const std::size_t end = text.find('\n');
    if (end == std::string::npos && header(3).compare(0, text.size(), text) == 0) {
        c.format = 3;  // empty, or cut off in its first line
        c.torn = !text.empty();
        return c;
    }
    // Line ends that became CR LF: an earlier format's values' own line feeds with them.
    const bool crlf = end != std::string::npos && end > 0 && text[end - 1] == '\r';
    std::size_t kept = 0;
    for (std::size_t i = 0; crlf && i < text.size(); ++i)
        if (text.compare(i, 2, "\r\n") != 0) text[kept++] = text[i];
    if (crlf) text.resize(kept);
    for (int format = 1; format <= 3; ++format)
        if (text.compare(0, header(format).size(), header(format)) == 0) c.format = format;
    if (c.format == 0)
        c.error = "第一行不是“score records not yet sent, format 3”（或旧版的格式 1、2）";
    else if (c.format == 3 && crlf)
        c.error = "行尾被改成了 CR LF";
    else if (c.format == 3)
        decode_log(text, header(3).size(), c);
    else
        decode_earlier(text, header(1).size(), c);
    return c;
}

std::vector<std::string> score_outbox_own_files(const std::string& path) {
    std::vector<std::string> own;
    for (std::string& file : files_beside(path, name_of(path) + ".station-"))
        if (name_of(file).find(".broken-") == std::string::npos)  // one set aside stays aside
            own.push_back(std::move(file));
    return own;
}

bool score_file_holds(const std::string& path, const std::string& record, std::uint64_t from) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    struct stat st {};
    std::string text;
    if (fd >= 0 && ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        const std::uint64_t size = static_cast<std::uint64_t>(st.st_size);
        const std::uint64_t start = std::max<std::uint64_t>(
            from <= size ? from : 0,
            size > score_outbox_read_limit ? size - score_outbox_read_limit : 0);
        if (!read_at(fd, start, static_cast<std::size_t>(size - start), text)) text.clear();
    }
    if (fd >= 0) ::close(fd);
    return text.find(record) != std::string::npos;
}

ScoreOutbox::ScoreOutbox(std::string path) : path_(std::move(path)) {}

ScoreOutbox::~ScoreOutbox() {
    if (fd_ >= 0 && live_ == 0 && writable()) done_with_file();  // nothing went in
    if (fd_ >= 0) ::close(fd_);
}

std::unique_ptr<ScoreOutbox> ScoreOutbox::make_own(const std::string& path, std::string& why) {
    auto own = std::make_unique<ScoreOutbox>(path + ".station-XXXXXX");
    int err = 0;
    try {
        own->fd_ = fill(lock(::mkostemp(own->path_.data(), O_CLOEXEC), own->path_, err), err,
                        own->path_, header(3));
    } catch (const ScoreFileError& e) {
        why = std::string("无法另建本工作站自己的未上传记录文件：") + e.what();
        return nullptr;
    }
    own->end_ = header(3).size();
    return own;
}

ScoreOutbox::Opened ScoreOutbox::open() {
    Opened opened;
    int err = ESTALE, fd = -1;
    for (int tries = 0; fd < 0 && err == ESTALE && tries < 8; ++tries)  // again when replaced
        fd = lock(::open(path_.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK), path_, err);
    if (fd < 0 && err == ENOENT) return opened;
    if ((opened.taken = taken_ = fd < 0 && err == EWOULDBLOCK)) {
        unwritable_ = "另一个工作站正在使用 " + path_;
        return opened;
    }
    if (fd < 0 && (err == EACCES || err == EPERM || err == EROFS)) {
        // Its records cannot be noted: none of them may go, or they would go at every start.
        unwritable_ = unnoted_text(path_, err);
        fd = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    } else if (fd < 0 && err != EISDIR && err != ELOOP && err != ENXIO) {
        unwritable_ =
            "无法锁定 " + path_ + "，不能确定没有别的工作站同时使用它：" + file_cause_text(err);
        return opened;
    } else if (fd >= 0) {
        opened.stale_removed = remove_stale_pieces(path_);
    }
    std::string text;
    const std::string unread = read_whole(fd, err, text);
    const OutboxContent content = unread.empty() ? decode_score_outbox(text) : OutboxContent{};
    opened.problem = !writable() ? std::string() : unread.empty() ? content.error : unread;
    if (!writable() || !opened.problem.empty()) {
        // Set aside whole when it cannot be trusted; where it stays, nothing of it goes.
        if (writable()) opened.moved_to = set_aside(opened.problem);
        if (fd >= 0) ::close(fd);
    } else {
        fd_ = fd;
        end_ = content.whole;
        for (const OutboxRecord& r : content.records) {
            states_.push_back({r.in_score_file, r.state != OutboxState::waiting});
            live_ += r.state != OutboxState::done;
        }
        try {
            if (content.format < 3 && live_ > 0) rewrite(content.records);  // carried into a log
        } catch (const ScoreFileError& e) {
            unwritable_ = "无法改写 " + path_ + "：" + e.what();
        }
        if (writable() && content.torn &&
            (::ftruncate(fd_, static_cast<off_t>(end_)) != 0 || ::fdatasync(fd_) != 0))
            unwritable_ = "无法删去 " + path_ + " 末尾不完整的条目：" + file_cause_text(errno);
    }
    // What it holds, unless it went aside; where it cannot be changed, only for the message.
    for (std::size_t i = 0; i < content.records.size() && opened.moved_to.empty(); ++i)
        if (content.records[i].state != OutboxState::done)
            (content.records[i].state == OutboxState::kept ? opened.kept : opened.waiting)
                .push_back({content.records[i], i + 1});
    if (fd_ >= 0 && live_ == 0 && writable()) done_with_file();
    return opened;
}

void ScoreOutbox::rewrite(const std::vector<OutboxRecord>& records) {
    std::string piece = folder_of(path_) + "/." + name_of(path_) + ".tmp-XXXXXX";
    const std::string text = encode_score_outbox(records);
    int err = 0;
    const int fd = fill(lock(::mkostemp(piece.data(), O_CLOEXEC), piece, err), err, piece, text);
    if (::rename(piece.c_str(), path_.c_str()) != 0) {
        err = errno;
        ::unlink(piece.c_str());
        ::close(fd);
        fail_outbox(path_, err);
    }
    sync_folder(path_);
    ::close(fd_);
    fd_ = fd;
    end_ = text.size();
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
    unwritable_ = "无法把 " + path_ + " 改名移开（" + why + "）：" + file_cause_text(errno);
    return {};
}

std::uint64_t ScoreOutbox::add(const ScoreEntry& e, std::uint64_t score_size) {
    if (!writable()) throw ScoreFileError(unwritable_, EPERM);
    if (fd_ < 0) {
        // Made anew, unless another station made it meanwhile.
        int err = 0;
        int fd = lock(
            ::open(path_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0644),
            path_, err);
        struct stat st {};
        if (fd >= 0 && (::fstat(fd, &st) != 0 || st.st_size != 0)) {
            ::close(fd);
            fd = -1;
            err = EWOULDBLOCK;
        }
        if ((taken_ = fd < 0 && (err == EWOULDBLOCK || err == ESTALE)))
            throw ScoreFileError("另一个工作站正在使用 " + path_, err);
        fd_ = fill(fd, err, path_, header(3));
        end_ = header(3).size();
    }
    append(record_body(states_.size() + 1, {e, false, OutboxState::waiting, score_size}));
    states_.push_back({false, false});
    ++live_;
    return states_.size();
}

void ScoreOutbox::append(const std::string& body) {
    const std::string text = entry(body);
    if (const int err = write_all(fd_, text, end_)) {
        // A piece that cannot be cut off would read as damage: no more goes into it.
        if (::ftruncate(fd_, static_cast<off_t>(end_)) != 0)
            unwritable_ = "无法写入 " + path_ + "：" + file_cause_text(err);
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
    if (err != 0) unwritable_ = unnoted_text(path_, err);
    return err == 0;
}

void ScoreOutbox::note(std::uint64_t n, OutboxNote what) {
    if (fd_ < 0 || n == 0 || n > states_.size()) return;
    State& s = states_[n - 1];
    const bool was_done = s.gone && s.in_score_file;
    append(note_body(what, n));
    (what == OutboxNote::in_score_file ? s.in_score_file : s.gone) = true;
    if (!was_done && s.gone && s.in_score_file && --live_ == 0) done_with_file();
}

void ScoreOutbox::done_with_file() {
    // Nothing in it counts any more; where the folder cannot be changed it stays as it is.
    if (::unlink(path_.c_str()) != 0) return;
    sync_folder(path_);
    ::close(fd_);
    fd_ = -1;
    states_.clear();
}

}  // namespace evalclient
