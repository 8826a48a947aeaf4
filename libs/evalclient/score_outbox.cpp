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
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <string_view>

#include "evalclient/score_file.h"

namespace evalclient {

namespace {

const std::string header_3 = "score records not yet sent, format 3\n";
const std::string header_2 = "score records not yet sent, format 2\n";
const std::string header_1 = "score records not yet sent, format 1\n";
constexpr std::size_t longest_head = 40;  // of an entry's first line

std::uint32_t crc32(std::string_view data) {
    return static_cast<std::uint32_t>(
        ::crc32(0, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size())));
}

std::string hex(std::uint32_t v) {
    char out[9];
    std::snprintf(out, sizeof out, "%08x", v);
    return out;
}

std::string entry(const std::string& body) {
    const std::string head = std::to_string(body.size()) + " " + hex(crc32(body));
    return head + " " + hex(crc32(head)) + "\n" + body + "\n";
}

std::string record_body(std::uint64_t n, const OutboxRecord& r) {
    return "record " + std::to_string(n) + "\nin score.txt " + (r.in_score_file ? "1 " : "0 ") +
           std::to_string(r.score_size) + "\nuser " + std::to_string(r.entry.username.size()) +
           "\n" + r.entry.username + "\n" + r.entry.record;
}

std::string note_body(OutboxNote what, std::uint64_t n) {
    const char* kind = what == OutboxNote::sent        ? "sent "
                       : what == OutboxNote::set_aside ? "set aside "
                                                       : "in score.txt ";
    return kind + std::to_string(n);
}

// A decimal number that is all of `text`.
bool number(std::string_view text, std::uint64_t& n) {
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
    return ec == std::errc() && end == text.data() + text.size() && !text.empty();
}

// The line at `at` without its line feed; false when the text ends first.
bool line(std::string_view text, std::size_t& at, std::string_view& out) {
    const std::size_t end = text.find('\n', at);
    if (end == std::string_view::npos) return false;
    out = text.substr(at, end - at);
    at = end + 1;
    return true;
}

// "KEY N": N.
bool keyed(std::string_view l, std::string_view key, std::uint64_t& n) {
    return l.substr(0, key.size()) == key && number(l.substr(key.size()), n);
}

std::string at_text(std::size_t at) { return "第 " + std::to_string(at) + " 字节处"; }

// One entry's body onto `c`; false when it does not fit.
bool read_body(std::string_view body, OutboxContent& c) {
    std::uint64_t n = 0;
    std::size_t at = 0;
    std::string_view l;
    if (!line(body, at, l)) {
        for (const auto& [key, what] :
             {std::pair<std::string_view, OutboxNote>{"sent ", OutboxNote::sent},
              {"set aside ", OutboxNote::set_aside},
              {"in score.txt ", OutboxNote::in_score_file}}) {
            if (!keyed(body, key, n)) continue;
            if (n == 0 || n > c.records.size()) return false;
            OutboxRecord& r = c.records[n - 1];
            const bool gone = r.state != OutboxState::waiting || what != OutboxNote::in_score_file;
            r.in_score_file = r.in_score_file || what == OutboxNote::in_score_file;
            r.state = !gone ? OutboxState::waiting
                            : (r.in_score_file ? OutboxState::done : OutboxState::kept);
            return true;
        }
        return false;
    }
    OutboxRecord r;
    std::uint64_t flag = 0, user = 0;
    std::string_view score, users;
    if (!keyed(l, "record ", n) || n != c.records.size() + 1 || !line(body, at, score) ||
        score.substr(0, 13) != "in score.txt " || score.size() < 16 || score[14] != ' ' ||
        !number(score.substr(13, 1), flag) || flag > 1 || !number(score.substr(15), r.score_size) ||
        !line(body, at, users) || !keyed(users, "user ", user) || user >= body.size() - at ||
        body[at + user] != '\n')
        return false;
    r.in_score_file = flag == 1;
    r.entry.username = std::string(body.substr(at, user));
    r.entry.record = std::string(body.substr(at + user + 1));
    c.records.push_back(std::move(r));
    return true;
}

void decode_log(std::string_view text, std::size_t at, OutboxContent& c) {
    while (at < text.size()) {
        c.whole = at;
        const std::string_view rest = text.substr(at);
        const std::size_t end = rest.find('\n');
        if (end == std::string_view::npos || end > longest_head) {
            // A first line cut off, or the zeros that a crash may leave past the end.
            c.torn = (end == std::string_view::npos && rest.size() <= longest_head) ||
                     rest.find_first_not_of('\0') == std::string_view::npos;
            if (!c.torn) c.error = at_text(at) + "的条目头不完整";
            return;
        }
        const std::string_view head = rest.substr(0, end);
        const std::size_t last = head.rfind(' '), first = head.find(' ');
        std::uint64_t length = 0;
        if (first == last || last == std::string_view::npos ||
            hex(crc32(head.substr(0, last))) != head.substr(last + 1) ||
            !number(head.substr(0, first), length)) {
            c.error = at_text(at) + "的条目头已损坏";
            return;
        }
        if (rest.size() - end - 1 <= length) {
            c.torn = true;
            return;
        }
        const std::string_view body = rest.substr(end + 1, length);
        if (rest[end + 1 + length] != '\n' ||
            hex(crc32(body)) != head.substr(first + 1, last - first - 1)) {
            c.error = at_text(at) + "的条目与其校验和不符（被改动过）";
            return;
        }
        if (!read_body(body, c)) {
            c.error = at_text(at) + "的条目不是成绩记录或对它的记载";
            return;
        }
        at += end + 2 + length;
    }
    c.whole = text.size();
}

// The earlier formats: per record "user N", N bytes, "record M", M bytes, each value
// followed by a line feed, and in format 2 the lines "in score.txt F" and "state S".
void decode_earlier(std::string_view text, std::size_t at, OutboxContent& c) {
    const auto fail = [&](std::size_t where, bool ended, const char* what) {
        c.torn = ended;
        c.error = at_text(where) + what;
    };
    while (at < text.size()) {
        c.whole = at;
        OutboxRecord r;
        std::string* values[] = {&r.entry.username, &r.entry.record};
        const char* keys[] = {"user ", "record "};
        for (int i = 0; i < 2; ++i) {
            const std::size_t from = at;
            std::string_view l;
            std::uint64_t n = 0;
            if (!line(text, at, l)) return fail(from, true, "的记录不完整");
            if (!keyed(l, keys[i], n)) return fail(from, false, "不是所应有的一行");
            if (n >= text.size() - at) return fail(from, true, "的记录不完整");
            if (text[at + n] != '\n') return fail(from, false, "的长度与内容不符");
            *values[i] = std::string(text.substr(at, n));
            at += n + 1;
        }
        if (c.format == 2) {
            const std::size_t from = at;
            std::string_view flag, state;
            if (!line(text, at, flag) || !line(text, at, state))
                return fail(from, true, "的记录不完整");
            if ((flag != "in score.txt 0" && flag != "in score.txt 1") || state.size() != 7 ||
                state.substr(0, 6) != "state " ||
                std::string_view("-+!").find(state[6]) == std::string_view::npos)
                return fail(from, false, "不是所应有的一行");
            r.in_score_file = flag.back() == '1';
            r.state = static_cast<OutboxState>(state[6]);
        }
        c.records.push_back(std::move(r));
    }
    c.whole = text.size();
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

bool same_file(int fd, const std::string& path) {
    struct stat a {
    }, b{};
    return ::fstat(fd, &a) == 0 && ::lstat(path.c_str(), &b) == 0 && a.st_ino == b.st_ino &&
           a.st_dev == b.st_dev;
}

// `fd` locked for this station, while `path` still names its file; else -1 and `err`
// (EWOULDBLOCK: another station holds it).
int lock(int fd, const std::string& path, int& err) {
    if (fd < 0) {
        err = errno;
        return -1;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        err = errno;
    } else if (same_file(fd, path)) {
        return fd;
    } else {
        err = ESTALE;  // removed or replaced meanwhile
    }
    ::close(fd);
    return -1;
}

// Opens `path` and locks it, again while the path comes to name another file.
int open_locked(const std::string& path, int flags, int& err) {
    for (int tries = 0; tries < 8; ++tries) {
        const int fd = lock(::open(path.c_str(), flags | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0644),
                            path, err);
        if (fd >= 0 || err != ESTALE) return fd;
    }
    return -1;
}

bool read_all(int fd, std::string& text, std::size_t size) {
    text.resize(size);
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = ::pread(fd, text.data() + done, size - done, static_cast<off_t>(done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// The pieces of rewrites (".NAME.tmp-*") that a crash cut off: nobody holds them.
std::size_t remove_stale_pieces(const std::string& path) {
    const std::string prefix = "." + name_of(path) + ".tmp-";
    const std::string folder = folder_of(path);
    std::size_t removed = 0;
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return 0;
    while (const dirent* e = ::readdir(dir)) {
        const std::string piece = folder + "/" + e->d_name;
        int err = 0;
        if (std::string_view(e->d_name).substr(0, prefix.size()) != prefix) continue;
        const int fd = lock(::open(piece.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW), piece, err);
        if (fd < 0) continue;
        removed += ::unlink(piece.c_str()) == 0;
        ::close(fd);
    }
    ::closedir(dir);
    return removed;
}

std::string aside_name(const std::string& path, ino_t inode) {
    char stamp[32] = "";
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    return path + ".broken-" + stamp + "-" + std::to_string(inode);
}

}  // namespace

std::string encode_score_outbox(const std::vector<OutboxRecord>& records) {
    std::string text = header_3;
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
    std::string first = text.substr(0, end == std::string::npos ? text.size() : end + 1);
    const bool crlf = first.size() >= 2 && first[first.size() - 2] == '\r';
    if (crlf) first.erase(first.size() - 2, 1);
    c.format = first == header_3 ? 3 : first == header_2 ? 2 : first == header_1 ? 1 : 0;
    if (c.format == 0 && header_3.compare(0, text.size(), text) == 0) {
        c.format = 3;  // empty, or cut off in its first line
        c.torn = !text.empty();
    } else if (c.format == 0) {
        c.error =
            "第一行不是“" + header_3.substr(0, header_3.size() - 1) + "”（或旧版的格式 1、2）";
    } else if (c.format == 3 && !crlf) {
        decode_log(text, end + 1, c);
    } else if (c.format < 3) {
        // Line ends that became CR LF: the values' own line feeds became CR LF with them.
        if (crlf) {
            std::string lf;
            for (std::size_t i = 0; i < text.size(); ++i)
                if (text[i] != '\r' || i + 1 == text.size() || text[i + 1] != '\n') lf += text[i];
            text = std::move(lf);
        }
        decode_earlier(text, text.find('\n') + 1, c);
    } else {
        c.error = "行尾被改成了 CR LF";
    }
    return c;
}

std::vector<std::string> score_outbox_own_files(const std::string& path) {
    const std::string prefix = name_of(path) + ".station-";
    std::vector<std::string> found;
    if (DIR* dir = ::opendir(folder_of(path).c_str())) {
        while (const dirent* e = ::readdir(dir))
            if (std::string_view(e->d_name).substr(0, prefix.size()) == prefix &&
                !std::strstr(e->d_name, ".broken-"))  // one set aside stays aside
                found.push_back(folder_of(path) + "/" + e->d_name);
        ::closedir(dir);
    }
    std::sort(found.begin(), found.end());
    return found;
}

bool score_file_holds(const std::string& path, const std::string& record, std::uint64_t from) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    struct stat st {};
    std::string text;
    if (fd >= 0 && ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        const std::uint64_t size = static_cast<std::uint64_t>(st.st_size);
        std::uint64_t start = from <= size ? from : 0;
        start = std::max<std::uint64_t>(
            start, size > score_outbox_read_limit ? size - score_outbox_read_limit : 0);
        text.resize(size - start);
        if (::pread(fd, text.data(), text.size(), static_cast<off_t>(start)) !=
            static_cast<ssize_t>(text.size()))
            text.clear();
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
    auto own = std::make_unique<ScoreOutbox>(path);
    int err = 0, fd = -1;
    for (int tries = 0; tries < 8 && fd < 0; ++tries) {
        own->path_ = path + ".station-XXXXXX";
        fd = lock(::mkostemp(own->path_.data(), O_CLOEXEC), own->path_, err);
    }
    try {
        own->begin(fd, err);
    } catch (const ScoreFileError& e) {
        why = std::string("无法另建本工作站自己的未上传记录文件：") + e.what();
        return nullptr;
    }
    return own;
}

void ScoreOutbox::begin(int fd, int err) {
    if (fd >= 0 && (err = write_all(fd, header_3, 0)) != 0) {
        ::unlink(path_.c_str());
        ::close(fd);
    }
    if (fd < 0 || err != 0) fail_outbox(path_, err);
    sync_folder(path_);
    fd_ = fd;
    take(header_3.size(), {});
}

ScoreOutbox::Opened ScoreOutbox::open() {
    Opened opened;
    int err = 0;
    const int fd = open_locked(path_, O_RDWR, err);
    if (fd < 0 && err == ENOENT) return opened;
    std::string text;
    struct stat st {};
    if (fd < 0 && err == EWOULDBLOCK) {
        opened.taken = taken_ = true;
        unwritable_ = "另一个工作站正在使用 " + path_;
        return opened;
    }
    if (fd < 0 && (err == EACCES || err == EPERM || err == EROFS)) {
        // Its records cannot be noted: none of them may go, or they would go at every start.
        unwritable_ = "无法在 " + path_ + " 中记下哪条记录已上传：" + file_cause_text(err);
        const int ro = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
        if (ro >= 0 && ::fstat(ro, &st) == 0 && S_ISREG(st.st_mode) &&
            static_cast<std::size_t>(st.st_size) <= score_outbox_read_limit &&
            read_all(ro, text, static_cast<std::size_t>(st.st_size)))
            for (const OutboxRecord& r : decode_score_outbox(text).records)
                if (r.state == OutboxState::waiting) opened.waiting.push_back({r, 0});
        if (ro >= 0) ::close(ro);
        return opened;
    }
    if (fd < 0 && err != EISDIR && err != ELOOP && err != ENXIO) {
        unwritable_ =
            "无法锁定 " + path_ + "，不能确定没有别的工作站同时使用它：" + file_cause_text(err);
        return opened;
    }
    opened.stale_removed = fd >= 0 ? remove_stale_pieces(path_) : 0;
    if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        opened.problem = err == EISDIR ? "它是一个文件夹，不是文件" : "它不是普通文件";
    } else if (static_cast<std::size_t>(st.st_size) > score_outbox_read_limit) {
        opened.problem = "文件有 " + std::to_string(st.st_size) + " 字节，超过工作站读取的上限 " +
                         std::to_string(score_outbox_read_limit) +
                         " 字节（64 MiB），其后的内容没有读";
    } else if (!read_all(fd, text, static_cast<std::size_t>(st.st_size))) {
        opened.problem = "读取失败（" + file_cause_text(errno) + "）";
    }
    const OutboxContent content =
        opened.problem.empty() ? decode_score_outbox(text) : OutboxContent{};
    if (opened.problem.empty()) opened.problem = content.error;
    if (!opened.problem.empty()) {
        opened.moved_to = set_aside(opened.problem);
        if (opened.moved_to.empty())
            for (const OutboxRecord& r : content.records)
                if (r.state == OutboxState::waiting) opened.waiting.push_back({r, 0});
        if (fd >= 0) ::close(fd);
        return opened;
    }
    fd_ = fd;
    std::vector<OutboxRecord> live;
    for (const OutboxRecord& r : content.records)
        if (r.state != OutboxState::done) live.push_back(r);
    if (live.empty()) {
        done_with_file();
        return opened;
    }
    bool rewritten = content.format < 3 || live.size() < content.records.size();
    try {
        // Carried into a log of its own form with only what still counts, once.
        if (rewritten) rewrite(live);
    } catch (const ScoreFileError& e) {
        if (content.format < 3) {
            unwritable_ = "无法改写 " + path_ + "：" + e.what();
            for (const OutboxRecord& r : live)
                if (r.state == OutboxState::waiting) opened.waiting.push_back({r, 0});
            return opened;
        }
        rewritten = false;  // kept as it is, its done records too
    }
    if (!rewritten && content.torn &&
        (::ftruncate(fd_, static_cast<off_t>(content.whole)) != 0 || ::fdatasync(fd_) != 0)) {
        unwritable_ = "无法删去 " + path_ + " 末尾不完整的条目：" + file_cause_text(errno);
        for (const OutboxRecord& r : live)
            if (r.state == OutboxState::waiting) opened.waiting.push_back({r, 0});
        return opened;
    }
    const std::vector<OutboxRecord>& now = rewritten ? live : content.records;
    if (!rewritten) take(content.whole, now);
    for (std::size_t i = 0; i < now.size(); ++i)
        if (now[i].state != OutboxState::done)
            (now[i].state == OutboxState::kept ? opened.kept : opened.waiting)
                .push_back({now[i], i + 1});
    return opened;
}

void ScoreOutbox::take(std::uint64_t end, const std::vector<OutboxRecord>& records) {
    end_ = end;
    states_.clear();
    live_ = 0;
    for (const OutboxRecord& r : records) {
        states_.push_back({r.in_score_file, r.state != OutboxState::waiting});
        live_ += r.state != OutboxState::done;
    }
}

void ScoreOutbox::rewrite(const std::vector<OutboxRecord>& live) {
    std::string piece = folder_of(path_) + "/." + name_of(path_) + ".tmp-XXXXXX";
    int err = 0;
    const int fd = lock(::mkostemp(piece.data(), O_CLOEXEC), piece, err);
    if (fd < 0) fail_outbox(piece, err);
    const std::string text = encode_score_outbox(live);
    err = write_all(fd, text, 0);
    if (err == 0 && ::rename(piece.c_str(), path_.c_str()) != 0) err = errno;
    if (err != 0) {
        ::unlink(piece.c_str());
        ::close(fd);
        fail_outbox(path_, err);
    }
    sync_folder(path_);
    ::close(fd_);
    fd_ = fd;
    take(text.size(), live);
}

std::string ScoreOutbox::set_aside(const std::string& why) {
    struct stat st {};
    ::lstat(path_.c_str(), &st);
    const std::string aside = aside_name(path_, st.st_ino);
    if (std::rename(path_.c_str(), aside.c_str()) == 0) {
        sync_folder(path_);
        return aside;
    }
    const int err = errno;
    unwritable_ = "无法把 " + path_ + " 改名移开（" + why + "）：" + file_cause_text(err);
    return {};
}

std::uint64_t ScoreOutbox::add(const ScoreEntry& e, std::uint64_t score_size) {
    if (!writable()) throw ScoreFileError(unwritable_, EPERM);
    if (fd_ < 0) {
        // Made anew, unless another station made it meanwhile.
        int err = 0;
        int fd = open_locked(path_, O_RDWR | O_CREAT, err);
        struct stat st {};
        if (fd >= 0 && (::fstat(fd, &st) != 0 || st.st_size != 0)) {
            ::close(fd);
            fd = -1;
            err = EWOULDBLOCK;
        }
        if ((taken_ = fd < 0 && err == EWOULDBLOCK))
            throw ScoreFileError("另一个工作站正在使用 " + path_, err);
        begin(fd, err);
    }
    OutboxRecord r{e, false, OutboxState::waiting, score_size};
    append(record_body(states_.size() + 1, r));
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
    int flags = 0;
    struct statvfs fs {};
    int err = 0;
    if (fd_ >= 0 && ::ioctl(fd_, FS_IOC_GETFLAGS, &flags) == 0 &&
        (flags & (FS_IMMUTABLE_FL | FS_APPEND_FL)) != 0)
        err = EPERM;
    else if (fd_ >= 0 && ::fstatvfs(fd_, &fs) == 0 && (fs.f_flag & ST_RDONLY) != 0)
        err = EROFS;
    if (err == 0) return true;
    unwritable_ = "无法在 " + path_ + " 中记下哪条记录已上传：" + file_cause_text(err);
    return false;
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
    take(0, {});
}

}  // namespace evalclient
