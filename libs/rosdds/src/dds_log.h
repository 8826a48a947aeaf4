#pragma once

// Cyclone's own log lines (a malformed packet, a failed send, ...) under the limit of our
// dropped-sample lines: at most one a second from each place in Cyclone that writes them, a
// line after some were held back saying how many.

#include "drop_report.h"

#include <dds/ddsrt/log.h>

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

namespace rosdds {
namespace detail {

class DdsLogLimit {
public:
    // The text to write for one line that Cyclone logs, if it is due; a fatal one always is.
    std::optional<std::string> line(const dds_log_data_t& data,
                                    LogClock::time_point now = LogClock::now());

private:
    std::mutex mutex_;
    std::map<std::pair<std::string, std::uint32_t>, LineLimit> kinds_;  // by file and line
};

// Sends Cyclone's log lines of this process through one DdsLogLimit to standard error, from
// now on. Once is enough; later calls do nothing.
void limit_dds_log();

}  // namespace detail
}  // namespace rosdds
