#pragma once

// Cyclone's own log lines (a malformed packet, a failed send, ...) under the limit of our
// dropped-sample lines: at most one a second of each kind (the place in Cyclone that writes it
// and its first words), a line after some were held back saying how many.

#include "line_limit.h"

#include <dds/ddsrt/log.h>

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <tuple>

namespace rosdds {
namespace detail {

class DdsLogLimit {
public:
    // The text to write for one line that Cyclone logs, if it is due; a fatal one always is.
    std::optional<std::string> line(const dds_log_data_t& data,
                                    LogClock::time_point now = LogClock::now());

private:
    // A place in Cyclone (file and line) and the words that its line starts with.
    struct Kind {
        std::string file;
        std::uint32_t line;
        std::string words;
        bool operator<(const Kind& o) const {
            return std::tie(file, line, words) < std::tie(o.file, o.line, o.words);
        }
    };
    std::mutex mutex_;
    std::map<Kind, LineLimit> kinds_;
};

// Sends Cyclone's log lines of this process through one DdsLogLimit to standard error, from
// now on. Once is enough; later calls do nothing.
void limit_dds_log();

}  // namespace detail
}  // namespace rosdds
