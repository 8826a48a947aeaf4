#include "evalclient/score_outbox.h"

#include <cerrno>
#include <charconv>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <stdexcept>
#include <system_error>

#include "common/file_io.h"

namespace evalclient {

namespace {

const std::string header = "score records not yet sent, format 1\n";
constexpr std::size_t longest_file = 64u << 20;

// Reads "KEY N\n" then N bytes and a line feed at `at`; false with `error` set when they
// are not there.
bool read_field(const std::string& text, std::size_t& at, const std::string& key,
                std::string& value, std::string& error) {
    const std::size_t line_end = text.find('\n', at);
    const std::string prefix = key + " ";
    if (line_end == std::string::npos || text.compare(at, prefix.size(), prefix) != 0) {
        error = "第 " + std::to_string(at) + " 字节处应为“" + prefix + "长度”一行";
        return false;
    }
    std::size_t length = 0;
    const char* first = text.data() + at + prefix.size();
    const char* last = text.data() + line_end;
    const auto [end, ec] = std::from_chars(first, last, length);
    if (ec != std::errc() || end != last || first == last) {
        error = "第 " + std::to_string(at) + " 字节处的长度不是数字";
        return false;
    }
    const std::size_t start = line_end + 1;
    if (length >= text.size() - start || text[start + length] != '\n') {
        error = "第 " + std::to_string(at) + " 字节处的" + key + "不完整";
        return false;
    }
    value = text.substr(start, length);
    at = start + length + 1;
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

}  // namespace

std::string encode_score_outbox(const std::deque<ScoreEntry>& entries) {
    std::string text = header;
    for (const ScoreEntry& e : entries) {
        text += "user " + std::to_string(e.username.size()) + "\n" + e.username + "\n";
        text += "record " + std::to_string(e.record.size()) + "\n" + e.record + "\n";
    }
    return text;
}

OutboxContent decode_score_outbox(const std::string& text) {
    OutboxContent content;
    if (text.compare(0, header.size(), header) != 0) {
        content.error = "第一行不是“" + header.substr(0, header.size() - 1) + "”";
        return content;
    }
    std::size_t at = header.size();
    while (at < text.size()) {
        ScoreEntry entry;
        if (!read_field(text, at, "user", entry.username, content.error) ||
            !read_field(text, at, "record", entry.record, content.error))
            return content;
        content.entries.push_back(std::move(entry));
    }
    return content;
}

OutboxLoad load_score_outbox(const std::string& path) {
    OutboxLoad load;
    std::error_code ec;
    const auto status = std::filesystem::symlink_status(path, ec);
    if (status.type() == std::filesystem::file_type::not_found) return load;
    try {
        OutboxContent content = decode_score_outbox(common::read_whole_file(path, longest_file));
        load.entries = std::move(content.entries);
        if (content.error.empty()) return load;
        load.problem = content.error;
    } catch (const common::FileError& e) {
        load.problem = e.reason();
    }
    const std::string aside = aside_name(path);
    if (std::rename(path.c_str(), aside.c_str()) == 0) {
        load.moved_to = aside;
    } else {
        load.problem += "；也无法改名为 " + aside + "（" + std::strerror(errno) + "）";
        load.writable = false;
    }
    return load;
}

void save_score_outbox(const std::string& path, const std::deque<ScoreEntry>& entries) {
    try {
        if (!entries.empty())
            return common::write_file_atomically(path, encode_score_outbox(entries));
        if (std::remove(path.c_str()) != 0 && errno != ENOENT)
            throw common::FileError("remove", path, std::strerror(errno));
    } catch (const common::FileError& e) {
        throw std::runtime_error("无法写入 " + path + "：" + e.reason());
    }
}

}  // namespace evalclient
