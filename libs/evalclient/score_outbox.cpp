#include "evalclient/score_outbox.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <system_error>

#include "common/file_io.h"
#include "evalclient/score_file.h"

namespace evalclient {

namespace {

const std::string header_1 = "score records not yet sent, format 1";
const std::string header_2 = "score records not yet sent, format 2";
const std::string in_score_key = "in score.txt ";
const std::string state_key = "state ";

std::string at_text(std::size_t at) { return "第 " + std::to_string(at) + " 字节处"; }

// One line from `at`, without its line feed and a carriage return before it; false at the
// end of the text.
bool read_line(const std::string& text, std::size_t& at, std::string& line, bool& in_place) {
    const std::size_t end = text.find('\n', at);
    if (end == std::string::npos) return false;
    std::size_t last = end;
    if (last > at && text[last - 1] == '\r') {
        --last;
        in_place = false;
    }
    line = text.substr(at, last - at);
    at = end + 1;
    return true;
}

// `length` bytes of a value at `at`, then its line feed. A text whose line feeds became CR LF
// holds the value with each of its line feeds as CR LF too: it is read back as it was.
bool read_value(const std::string& text, std::size_t& at, std::size_t length, std::string& value,
                bool& in_place, bool crlf) {
    if (!crlf && length < text.size() - at) {
        const std::size_t end = at + length;
        if (text[end] == '\n' ||
            (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n')) {
            value = text.substr(at, length);
            if (text[end] == '\r') in_place = false;
            at = end + (text[end] == '\r' ? 2 : 1);
            return true;
        }
    }
    std::string collapsed;
    std::size_t i = at;
    while (collapsed.size() < length && i < text.size()) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        collapsed += text[i++];
    }
    if (collapsed.size() != length) return false;
    if (i + 1 < text.size() && text[i] == '\r' && text[i + 1] == '\n')
        i += 2;
    else if (i < text.size() && text[i] == '\n')
        ++i;
    else
        return false;
    value = std::move(collapsed);
    at = i;
    in_place = false;
    return true;
}

// "KEY N", then N bytes and a line feed.
bool read_field(const std::string& text, std::size_t& at, const std::string& key,
                std::string& value, std::string& error, bool& in_place, bool crlf) {
    const std::size_t start = at;
    std::string line;
    const std::string prefix = key + " ";
    if (!read_line(text, at, line, in_place) || line.compare(0, prefix.size(), prefix) != 0) {
        error = at_text(start) + "应为“" + prefix + "长度”一行";
        return false;
    }
    std::size_t length = 0;
    const char* first = line.data() + prefix.size();
    const char* last = line.data() + line.size();
    const auto [end, ec] = std::from_chars(first, last, length);
    if (ec != std::errc() || end != last || first == last) {
        error = at_text(start) + "的长度不是数字";
        return false;
    }
    if (!read_value(text, at, length, value, in_place, crlf)) {
        error = at_text(start) + "的" + key + "不完整";
        return false;
    }
    return true;
}

bool read_flag_line(const std::string& text, std::size_t& at, const std::string& key,
                    const std::string& allowed, char& value, std::uint64_t& value_at,
                    std::string& error, bool& in_place) {
    const std::size_t start = at;
    std::string line;
    if (!read_line(text, at, line, in_place) || line.size() != key.size() + 1 ||
        line.compare(0, key.size(), key) != 0 || allowed.find(line.back()) == std::string::npos) {
        error = at_text(start) + "应为“" + key + "”一行";
        return false;
    }
    value = line.back();
    value_at = start + key.size();
    return true;
}

std::string aside_name(const std::string& path) {
    char stamp[32] = "";
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    std::string name = path + ".broken-" + stamp;
    std::error_code ec;  // a name that cannot even be looked up: the rename says why
    for (int n = 2; std::filesystem::exists(std::filesystem::symlink_status(name, ec)); ++n)
        name = path + ".broken-" + stamp + "-" + std::to_string(n);
    return name;
}

std::string folder_of(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string name_of(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The pieces ".NAME.tmp-PID-N" that an atomic write leaves when a crash cuts it off: removed
// when their process is gone.
std::size_t remove_stale_pieces(const std::string& path) {
    const std::string prefix = "." + name_of(path) + ".tmp-";
    const std::string folder = folder_of(path);
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return 0;
    std::vector<std::string> stale;
    while (const dirent* e = ::readdir(dir)) {
        const std::string name = e->d_name;
        if (name.compare(0, prefix.size(), prefix) != 0) continue;
        long pid = 0;
        const char* first = name.data() + prefix.size();
        const auto [end, ec] = std::from_chars(first, name.data() + name.size(), pid);
        if (ec != std::errc() || end == first || pid <= 0) continue;
        if (pid != ::getpid() && (::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH))
            continue;
        stale.push_back(folder + "/" + name);
    }
    ::closedir(dir);
    std::size_t removed = 0;
    for (const std::string& s : stale) removed += ::unlink(s.c_str()) == 0;
    return removed;
}

std::string encode_field(const std::string& key, const std::string& value) {
    return key + " " + std::to_string(value.size()) + "\n" + value + "\n";
}

std::string encode_record(const OutboxRecord& r, std::uint64_t& state_offset) {
    std::string text = encode_field("user", r.entry.username) +
                       encode_field("record", r.entry.record) + in_score_key +
                       (r.in_score_file ? "1" : "0") + "\n" + state_key;
    state_offset = text.size();
    return text + static_cast<char>(r.state) + "\n";
}

[[noreturn]] void fail_outbox(const std::string& path, int err) {
    throw ScoreFileError("无法写入 " + path + "：" + file_cause_text(err), err);
}

int write_all_at_end(int fd, const std::string& data) {
    std::size_t done = 0;
    while (done < data.size()) {
        const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return errno;
        done += static_cast<std::size_t>(n);
    }
    return 0;
}

}  // namespace

std::string encode_score_outbox(const std::vector<OutboxRecord>& records) {
    std::string text = header_2 + "\n";
    std::uint64_t unused = 0;
    for (const OutboxRecord& r : records) text += encode_record(r, unused);
    return text;
}

OutboxContent decode_score_outbox(const std::string& text) {
    OutboxContent content;
    std::size_t at = 0;
    std::string first;
    bool format_2 = false;
    if (read_line(text, at, first, content.in_place) && (first == header_1 || first == header_2)) {
        format_2 = first == header_2;
    } else {
        content.error = "第一行不是“" + header_2 + "”（或旧版的“" + header_1 + "”）";
        return content;
    }
    if (!format_2) content.in_place = false;
    // Line ends that became CR LF: the values' own line feeds became CR LF with them.
    const bool crlf = at >= 2 && text[at - 2] == '\r';
    const auto read_record = [&](std::size_t& from, OutboxRecord& r, std::uint64_t& state_at,
                                 std::string& error, bool& in_place) {
        if (!read_field(text, from, "user", r.entry.username, error, in_place, crlf) ||
            !read_field(text, from, "record", r.entry.record, error, in_place, crlf))
            return false;
        if (!format_2) return true;
        char in_score = '1', state = '-';
        std::uint64_t unused = 0;
        if (!read_flag_line(text, from, in_score_key, "01", in_score, unused, error, in_place) ||
            !read_flag_line(text, from, state_key, "-+!", state, state_at, error, in_place))
            return false;
        r.in_score_file = in_score == '1';
        r.state = static_cast<OutboxState>(state);
        return true;
    };
    while (at < text.size()) {
        OutboxRecord r;
        std::uint64_t state_at = 0;
        bool in_place = content.in_place;
        std::size_t from = at;
        std::string error;
        if (!read_record(from, r, state_at, error, in_place)) {
            if (content.error.empty()) content.error = error;
            content.in_place = false;
            // Past the damage: the next line "user N" that starts a whole record.
            bool found = false;
            for (std::size_t next = text.find("\nuser ", at); next != std::string::npos && !found;
                 next = text.find("\nuser ", next + 1)) {
                from = next + 1;
                r = OutboxRecord{};
                std::string ignored;
                found = read_record(from, r, state_at, ignored, in_place);
            }
            if (!found) return content;
        }
        at = from;
        content.in_place = content.in_place && in_place;
        content.records.push_back(std::move(r));
        content.state_at.push_back(state_at);
    }
    return content;
}

ScoreOutbox::ScoreOutbox(std::string path) : path_(std::move(path)) {}

ScoreOutbox::~ScoreOutbox() {
    if (fd_ >= 0) ::close(fd_);
}

ScoreOutbox::Opened ScoreOutbox::open() {
    Opened opened;
    opened.stale_removed = remove_stale_pieces(path_);
    struct stat st {};
    if (::stat(path_.c_str(), &st) != 0 && errno == ENOENT) {
        struct stat link {};
        if (::lstat(path_.c_str(), &link) != 0) return opened;  // nothing left
    }
    std::string text;
    fd_ = ::open(path_.c_str(), O_RDWR | O_CLOEXEC | O_NONBLOCK);
    const int open_error = fd_ < 0 ? errno : 0;
    const bool cannot_change = open_error == EACCES || open_error == EPERM || open_error == EROFS;
    try {
        if (fd_ < 0 && !cannot_change)
            throw ScoreFileError(file_cause_text(open_error), open_error);
        if (::stat(path_.c_str(), &st) == 0 && !S_ISREG(st.st_mode))
            throw ScoreFileError(
                S_ISDIR(st.st_mode) ? "它是一个文件夹，不是文件" : "它不是普通文件", 0);
        if (static_cast<std::size_t>(st.st_size) > score_outbox_read_limit)
            throw ScoreFileError("文件有 " + std::to_string(st.st_size) +
                                     " 字节，超过工作站读取的上限 " +
                                     std::to_string(score_outbox_read_limit) + " 字节（64 MiB）",
                                 EFBIG);
        text = common::read_whole_file(path_, score_outbox_read_limit);
    } catch (const ScoreFileError& e) {
        opened.problem = e.what();
    } catch (const common::FileError& e) {
        opened.problem = "读取失败（" + e.reason() + "）";
    }
    OutboxContent content;
    if (opened.problem.empty()) {
        content = decode_score_outbox(text);
        opened.problem = content.error;
    }
    if (fd_ >= 0) ::fcntl(fd_, F_SETFL, ::fcntl(fd_, F_GETFL) & ~O_NONBLOCK);

    if (cannot_change && opened.problem.empty()) {
        // The states cannot be noted: nothing of it may go, or it would go at every start.
        unwritable_ = "无法在 " + path_ + " 中记下哪条记录已上传：" + file_cause_text(open_error);
        for (const OutboxRecord& r : content.records)
            if (r.state == OutboxState::waiting) opened.waiting.push_back({r, 0});
        return opened;
    }
    if (!opened.problem.empty()) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
        const std::string aside = aside_name(path_);
        if (std::rename(path_.c_str(), aside.c_str()) != 0) {
            const int err = errno;
            opened.problem += "；也无法改名为 " + aside + "（" + file_cause_text(err) + "）";
            unwritable_ = "无法把 " + path_ + " 改名移开：" + file_cause_text(err);
            for (const OutboxRecord& r : content.records)
                if (r.state == OutboxState::waiting) opened.waiting.push_back({r, 0});
            return opened;
        }
        opened.moved_to = aside;
        content.in_place = false;  // the whole records read go into a new file
    }

    std::vector<OutboxRecord> live;
    for (const OutboxRecord& r : content.records)
        if (r.state != OutboxState::done) live.push_back(r);
    if (live.empty()) {
        if (fd_ >= 0) done_with_file();
        return opened;
    }
    if (content.in_place && live.size() == content.records.size()) {
        for (std::size_t i = 0; i < content.records.size(); ++i) {
            const Held held{content.records[i], content.state_at[i]};
            (held.record.state == OutboxState::kept ? opened.kept : opened.waiting).push_back(held);
            states_[held.id] = held.record.state;
        }
        live_ = live.size();
        return opened;
    }
    // Written again in its own form, with only what still counts: once, at the start.
    try {
        common::write_file_atomically(path_, encode_score_outbox(live));
        if (fd_ >= 0) ::close(fd_);
        fd_ = ::open(path_.c_str(), O_RDWR | O_CLOEXEC);
        if (fd_ < 0) fail_outbox(path_, errno);
    } catch (const std::exception& e) {
        unwritable_ = "无法重写 " + path_ + "：" + e.what();
        for (const OutboxRecord& r : live)
            if (r.state == OutboxState::waiting) opened.waiting.push_back({r, 0});
        return opened;
    }
    std::uint64_t offset = header_2.size() + 1;
    for (const OutboxRecord& r : live) {
        std::uint64_t state_at = 0;
        const std::size_t size = encode_record(r, state_at).size();
        const Held held{r, offset + state_at};
        (r.state == OutboxState::kept ? opened.kept : opened.waiting).push_back(held);
        states_[held.id] = r.state;
        offset += size;
    }
    live_ = live.size();
    return opened;
}

void ScoreOutbox::create() {
    fd_ = ::open(path_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd_ < 0) fail_outbox(path_, errno);
    struct stat st {};
    if (::fstat(fd_, &st) != 0) fail_outbox(path_, errno);
    if (st.st_size == 0) {
        const std::string header = header_2 + "\n";
        if (const int err = write_all_at_end(fd_, header)) {
            ::close(fd_);
            fd_ = -1;
            ::unlink(path_.c_str());
            fail_outbox(path_, err);
        }
        // The folder is not flushed: every record in the file is in score.txt too (or said
        // at the close), and a record sent costs two flushes, score.txt's and this file's.
    }
}

std::uint64_t ScoreOutbox::add(const OutboxRecord& record) {
    if (!writable()) throw ScoreFileError(unwritable_, EPERM);
    if (fd_ < 0) create();
    const off_t end = ::lseek(fd_, 0, SEEK_END);
    if (end < 0) fail_outbox(path_, errno);
    OutboxRecord waiting = record;
    waiting.state = OutboxState::waiting;
    std::uint64_t state_at = 0;
    const std::string text = encode_record(waiting, state_at);
    int err = write_all_at_end(fd_, text);
    if (err == 0 && ::fdatasync(fd_) != 0) err = errno;
    if (err != 0) {
        if (::ftruncate(fd_, end) != 0) {
            // A piece that cannot be cut off would read as a broken file: no more records
            // go into it this run.
            unwritable_ = "无法写入 " + path_ + "：" + file_cause_text(err);
        }
        fail_outbox(path_, err);
    }
    const std::uint64_t id = static_cast<std::uint64_t>(end) + state_at;
    states_[id] = OutboxState::waiting;
    ++live_;
    return id;
}

bool ScoreOutbox::can_note(std::uint64_t id) {
    const auto it = states_.find(id);
    if (!writable()) return false;
    if (it == states_.end() || fd_ < 0) return true;  // not in the file
    const char byte = static_cast<char>(it->second);
    if (::pwrite(fd_, &byte, 1, static_cast<off_t>(id)) == 1) return true;
    unwritable_ = "无法在 " + path_ + " 中记下哪条记录已上传：" + file_cause_text(errno);
    return false;
}

void ScoreOutbox::note(std::uint64_t id, OutboxState state) {
    const auto it = states_.find(id);
    if (it == states_.end() || fd_ < 0) return;  // not in the file
    const char byte = static_cast<char>(state);
    // The last one done: the file goes, so the note needs no flush of its own.
    const bool last = state == OutboxState::done && live_ == 1;
    if (::pwrite(fd_, &byte, 1, static_cast<off_t>(id)) != 1 || (!last && ::fdatasync(fd_) != 0))
        fail_outbox(path_, errno);
    if (state == OutboxState::done) {
        states_.erase(it);
        --live_;
    } else {
        it->second = state;
    }
    if (live_ == 0) done_with_file();
}

void ScoreOutbox::done_with_file() {
    // Nothing in it counts any more: removed, or, where the folder cannot be changed, cut
    // back to its first line.
    if (::unlink(path_.c_str()) != 0 && ::ftruncate(fd_, header_2.size() + 1) != 0) return;
    ::close(fd_);
    fd_ = -1;
    states_.clear();
}

std::string score_outbox_open_text(const ScoreOutbox::Opened& opened, const std::string& file,
                                   const std::string& why_unwritable) {
    const std::size_t read = opened.waiting.size() + opened.kept.size();
    if (!opened.problem.empty())
        return "无法完整读取 " + file + "：" + opened.problem + "。\n\n" +
               (opened.moved_to.empty()
                    ? "文件保持原样，其中的 " + std::to_string(opened.waiting.size()) +
                          " 条记录本次不上传（" + why_unwritable +
                          "）；本次运行也不改写它，关闭时仍未上传的记录只保存在 score.txt 中。请"
                          "修复该文件（或其所在文件夹）后重新启动工作站。"
                    : "原文件已改名为 " + opened.moved_to + "，内容没有丢失。" +
                          (read == 0 ? std::string("其中的记录本次没有上传。")
                                     : "其中已读出的 " + std::to_string(read) +
                                           " 条完整记录现在先上传。")) +
               "\n\n记录在写入该文件之前都已写入 score.txt（关闭时写不进 score.txt 的除外，当时"
               "已在标准错误输出中报告），请查看 score.txt，必要时交给比赛组织方。";
    if (why_unwritable.empty()) return {};
    // A record that goes without being noted would go again at every start.
    return why_unwritable + "。\n\n因此其中的 " + std::to_string(opened.waiting.size()) +
           " 条记录本次不上传：否则每次启动都会再上传一次。文件保持原样。本次运行的新记录照常上传"
           "，但关闭时仍未上传的只保存在 score.txt 中。\n\n请让这个文件可以修改（例如 chattr -i " +
           file + "，或 chmod u+w " + file + "），然后重新启动工作站。";
}

std::string score_outbox_write_failure_text(const std::string& why) {
    return why +
           "。\n\n未上传的成绩记录仍在内存中照常上传，也都在 score.txt 中；但若工作站关闭时仍未"
           "上传，下次启动不会自动补传。请检查项目文件夹是否可写、磁盘是否有空间。";
}

}  // namespace evalclient
