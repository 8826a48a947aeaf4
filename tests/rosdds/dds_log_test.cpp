// The limit on Cyclone's own log lines, line by line on a clock of the test's: one line a
// second of each kind (the place in Cyclone that writes it and its words up to the first
// number), the next one telling how many were held back.

#include "dds_log.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>

namespace {

using namespace std::chrono_literals;
using rosdds::detail::DdsLogLimit;
using rosdds::detail::LogClock;

// A line as Cyclone hands it over: the header, then the message.
struct Logged {
    std::string text;
    dds_log_data_t data{};
    Logged(std::uint32_t priority, const char* file, std::uint32_t line, const std::string& msg) {
        const std::string header = "1734430000.123456 [121]    recvUC: ";
        text = header + msg;
        data.priority = priority;
        data.file = file;
        data.line = line;
        data.message = text.c_str() + header.size();
        data.size = msg.size();
        data.hdrsize = header.size();
    }
};

// Cyclone hands a line over without its line feed; each line written has one.
TEST(DdsLog, EachPlaceWritesOnceASecondWithTheCountHeldBack) {
    DdsLogLimit limit;
    const LogClock::time_point t0{};
    const char* receive = "q_receive.c";
    auto line = [&](std::uint32_t priority, std::uint32_t at, const std::string& msg,
                    LogClock::duration when) {
        return limit.line(Logged(priority, receive, at, msg).data, t0 + when);
    };
    const std::string malformed = "malformed packet received from vendor 1.16 state parse:DATA";
    const std::string header = "1734430000.123456 [121]    recvUC: ";
    EXPECT_EQ(line(DDS_LC_WARNING, 3105, malformed, 0ms), header + malformed + "\n");
    EXPECT_EQ(line(DDS_LC_WARNING, 3105, malformed, 100ms), std::nullopt);
    EXPECT_EQ(line(DDS_LC_WARNING, 3105, malformed, 900ms), std::nullopt);
    // Another place, other words of the same place, and a fatal line are not held back by it.
    EXPECT_EQ(line(DDS_LC_ERROR, 400, "cannot send", 950ms), header + "cannot send\n");
    EXPECT_EQ(line(DDS_LC_WARNING, 3105, "unknown element Tracing", 950ms),
              header + "unknown element Tracing\n");
    EXPECT_EQ(line(DDS_LC_WARNING, 3105, "unknown element Tracng", 950ms),
              header + "unknown element Tracng\n");
    EXPECT_EQ(line(DDS_LC_FATAL, 3105, "out of memory", 960ms), header + "out of memory\n");
    EXPECT_EQ(line(DDS_LC_WARNING, 3105, malformed, 1000ms),
              header + malformed + " (2 lines like it held back)\n");
    EXPECT_EQ(line(DDS_LC_WARNING, 3105, malformed, 1500ms), std::nullopt);
    EXPECT_EQ(line(DDS_LC_WARNING, 3105, malformed + "\n", 2100ms),
              header + malformed + " (1 line like it held back)\n");
    EXPECT_EQ(line(DDS_LC_WARNING, 3105, malformed, 9000ms), header + malformed + "\n");
}

// A fatal line passes even when its kind is held back, and it is not counted as held.
TEST(DdsLog, AFatalLineOfAHeldKindPasses) {
    DdsLogLimit limit;
    const LogClock::time_point t0{};
    const std::string header = "1734430000.123456 [121]    recvUC: ";
    const std::string words = "cannot allocate the receive buffer";
    auto line = [&](std::uint32_t priority, LogClock::duration when) {
        return limit.line(Logged(priority, "q_receive.c", 811, words).data, t0 + when);
    };
    EXPECT_EQ(line(DDS_LC_ERROR, 0ms), header + words + "\n");
    EXPECT_EQ(line(DDS_LC_ERROR, 100ms), std::nullopt);
    EXPECT_EQ(line(DDS_LC_FATAL, 200ms), header + words + "\n");
    EXPECT_EQ(line(DDS_LC_FATAL | DDS_LC_ERROR, 300ms), header + words + "\n");
    EXPECT_EQ(line(DDS_LC_ERROR, 1000ms), header + words + " (1 line like it held back)\n");
}

// Words without digits, a different one for each n.
std::string words_numbered(std::size_t n) {
    std::string words = "unknown element ";
    do {
        words += static_cast<char>('a' + n % 26);
        n /= 26;
    } while (n > 0);
    return words;
}

// Past 256 kinds a new line is told apart by its place alone, so that lines of ever new words
// cannot fill the memory; the kinds known by then keep their words.
TEST(DdsLog, The257thKindIsHeldByPlace) {
    DdsLogLimit limit;
    const LogClock::time_point t0{};
    auto line = [&](const char* file, std::uint32_t at, const std::string& msg) {
        return limit.line(Logged(DDS_LC_WARNING, file, at, msg).data, t0);
    };
    for (std::size_t n = 0; n < 255; ++n)
        ASSERT_NE(line("q_config.c", 100, words_numbered(n)), std::nullopt) << n;
    // The 256th kind is still told apart by its words.
    EXPECT_NE(line("q_receive.c", 3105, "malformed packet"), std::nullopt);
    EXPECT_EQ(line("q_receive.c", 3105, "malformed packet"), std::nullopt);
    // The 257th is known by its place: the next new words of that place are held back by it,
    // those of another place are not.
    EXPECT_NE(line("q_receive.c", 3105, "short packet"), std::nullopt);
    EXPECT_EQ(line("q_receive.c", 3105, "bad submessage"), std::nullopt);
    EXPECT_EQ(line("q_receive.c", 3105, "unknown vendor"), std::nullopt);
    EXPECT_NE(line("q_transmit.c", 52, "cannot send"), std::nullopt);
    EXPECT_EQ(line("q_transmit.c", 52, "cannot resend"), std::nullopt);
    // Kinds known before the bound keep their own limits.
    EXPECT_EQ(line("q_config.c", 100, words_numbered(7)), std::nullopt);
}

}  // namespace
