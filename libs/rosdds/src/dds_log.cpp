#include "dds_log.h"

#include <cstdio>
#include <mutex>

namespace rosdds {
namespace detail {

namespace {

// Kinds told apart by their words as well, up to the first number (addresses, counts and hex
// dumps follow), so that one place's different lines ("unknown element" of two elements) are
// not held back for each other; beyond this many, by their place alone.
constexpr std::size_t kMostKindsByWords = 256;
constexpr std::size_t kMostWords = 80;

std::string words_of(const dds_log_data_t& data) {
    std::string words;
    for (std::size_t i = 0; i < data.size && words.size() < kMostWords; ++i) {
        const char c = data.message[i];
        if (c >= '0' && c <= '9') break;
        words += c;
    }
    return words;
}

}  // namespace

std::optional<std::string> DdsLogLimit::line(const dds_log_data_t& data, LogClock::time_point now) {
    // The message comes after its header (time, domain, thread), without its line feed.
    std::string text(data.message - data.hdrsize, data.hdrsize + data.size);
    while (!text.empty() && text.back() == '\n') text.pop_back();
    std::uint64_t held = 0;
    if (!(data.priority & DDS_LC_FATAL)) {
        std::lock_guard<std::mutex> lock(mutex_);
        Kind kind{data.file ? data.file : "", data.line, words_of(data)};
        if (kinds_.size() >= kMostKindsByWords && kinds_.count(kind) == 0) kind.words.clear();
        const auto due = kinds_[kind].due(now);
        if (!due) return std::nullopt;
        held = *due;
    }
    if (held > 0)
        text +=
            " (" + std::to_string(held) + (held == 1 ? " line" : " lines") + " like it held back)";
    return text + '\n';
}

namespace {

void write_limited(void* limit, const dds_log_data_t* data) {
    if (auto text = static_cast<DdsLogLimit*>(limit)->line(*data)) {
        std::fwrite(text->data(), 1, text->size(), stderr);
        std::fflush(stderr);
    }
}

}  // namespace

void limit_dds_log() {
    static std::once_flag once;
    std::call_once(once, [] {
        // Cyclone may log until the process ends: the limit is never destroyed.
        static DdsLogLimit* const limit = new DdsLogLimit;
        dds_set_log_sink(&write_limited, limit);
    });
}

}  // namespace detail
}  // namespace rosdds
