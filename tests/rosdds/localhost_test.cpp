// ROS_LOCALHOST_ONLY=1: a publisher and a subscriber in two processes find each other, and
// every participant announces loopback addresses only (read from its discovery messages on
// the wire) with ROS 2's user data. A CYCLONEDDS_URI that the user set still applies on top.

#include "test_support.h"

#include "dds_domain.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <net/if.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

bool loopback_has_multicast() {
    int s = socket(AF_INET, SOCK_DGRAM, 0);
    ifreq req{};
    std::strncpy(req.ifr_name, "lo", IFNAMSIZ - 1);
    bool mc = s >= 0 && ioctl(s, SIOCGIFFLAGS, &req) == 0 && (req.ifr_flags & IFF_MULTICAST);
    if (s >= 0) close(s);
    return mc;
}

// A UDP socket on 127.0.0.1 at `port`; joined to the discovery multicast group on loopback
// when `group` is set.
class UdpSocket {
public:
    UdpSocket(std::uint16_t port, bool group) : fd_(socket(AF_INET, SOCK_DGRAM, 0)) {
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(port);
        addr.sin_addr.s_addr = htonl(group ? INADDR_ANY : INADDR_LOOPBACK);
        if (group) {
            int one = 1;
            setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        }
        ok_ = fd_ >= 0 && bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
        if (ok_ && group) {
            ip_mreq mreq{};
            inet_pton(AF_INET, "239.255.0.1", &mreq.imr_multiaddr);
            mreq.imr_interface.s_addr = htonl(INADDR_LOOPBACK);
            ok_ = setsockopt(fd_, IPPROTO_IP, IP_ADD_MEMBERSHIP, &mreq, sizeof mreq) == 0;
        }
    }
    ~UdpSocket() {
        if (fd_ >= 0) close(fd_);
    }
    UdpSocket(const UdpSocket&) = delete;
    UdpSocket& operator=(const UdpSocket&) = delete;
    bool ok() const { return ok_; }
    int fd() const { return fd_; }

private:
    int fd_;
    bool ok_ = false;
};

struct Locator {
    std::uint16_t pid;
    std::int32_t kind;
    std::uint32_t port;
    std::uint8_t address[16];
};

struct Announcement {
    std::vector<Locator> locators;
    std::string user_data;
};

std::uint16_t u16(const std::uint8_t* p) { return std::uint16_t(p[0] | p[1] << 8); }
std::uint32_t u32(const std::uint8_t* p) { return u16(p) | std::uint32_t(u16(p + 2)) << 16; }

// The participant announcements (SPDP data, little-endian) in one RTPS message, by GUID prefix.
void read_spdp(const std::uint8_t* msg, std::size_t size,
               std::map<std::string, Announcement>& out) {
    if (size < 20 || std::memcmp(msg, "RTPS", 4) != 0) return;
    const std::string prefix(reinterpret_cast<const char*>(msg + 8), 12);
    for (std::size_t at = 20; at + 4 <= size;) {
        const std::uint8_t id = msg[at], flags = msg[at + 1];
        const std::size_t length = u16(msg + at + 2), body = at + 4;
        if (!(flags & 1) || body + length > size) return;
        const bool spdp = length >= 20 && std::memcmp(msg + body + 8, "\x00\x01\x00\xc2", 4) == 0;
        if (id == 0x15 && spdp && (flags & 0x04) && !(flags & 0x02)) {
            std::size_t p = body + 4 + u16(msg + body + 2);           // the payload
            if (p + 4 > body + length || msg[p + 1] != 0x03) return;  // PL_CDR_LE
            Announcement& a = out[prefix] = Announcement{};           // the latest one
            for (p += 4; p + 4 <= body + length;) {
                const std::uint16_t pid = u16(msg + p), len = u16(msg + p + 2);
                const std::uint8_t* v = msg + p + 4;
                if (pid == 1 || p + 4 + len > body + length) break;
                if ((pid == 0x31 || pid == 0x32 || pid == 0x33 || pid == 0x48) && len == 24) {
                    Locator l{pid, std::int32_t(u32(v)), u32(v + 4), {}};
                    std::memcpy(l.address, v + 8, 16);
                    a.locators.push_back(l);
                } else if (pid == 0x2c && len >= 4 && u32(v) <= len - 4u) {
                    a.user_data.assign(reinterpret_cast<const char*>(v + 4), u32(v));
                }
                p += 4 + len;
            }
        }
        if (length == 0) return;
        at = body + length;
    }
}

struct Case {
    const char* what;
    const char* user_uri;  // null: unset
    int port_base;
};

class LocalhostOnly : public ::testing::TestWithParam<Case> {};

TEST_P(LocalhostOnly, PeersMeetOnLoopbackOnly) {
    const Case c = GetParam();
    const bool mc = loopback_has_multicast();
    // Discovery port of participant index 0, to which peers without multicast send; taking it
    // leaves the participants the next indices.
    const int d = testsupport::test_domain();
    UdpSocket unicast(std::uint16_t(c.port_base + 250 * d + 10), false);
    ASSERT_TRUE(unicast.ok()) << std::strerror(errno);
    std::unique_ptr<UdpSocket> group;
    if (mc) group = std::make_unique<UdpSocket>(std::uint16_t(c.port_base + 250 * d), true);
    if (group) {
        ASSERT_TRUE(group->ok()) << std::strerror(errno);
    }

    setenv("ROS_LOCALHOST_ONLY", "1", 1);
    std::vector<const char*> unset;
    if (c.user_uri)
        setenv("CYCLONEDDS_URI", c.user_uri, 1);
    else
        unset.push_back("CYCLONEDDS_URI");
    test_support::TestProcess echo("rosdds_topic",
                                   {"echo", "--once", "/lo_only", "std_msgs/String"}, d, unset);
    test_support::TestProcess pub(
        "rosdds_topic", {"pub", "--once", "/lo_only", "std_msgs/String", "data: on loopback"}, d,
        unset);
    unsetenv("ROS_LOCALHOST_ONLY");
    ASSERT_TRUE(echo.started() && pub.started());

    std::map<std::string, Announcement> seen;
    std::vector<std::uint8_t> buffer(65536);
    test_support::wait_for(
        [&] {
            pollfd fds[2] = {{unicast.fd(), POLLIN, 0}, {group ? group->fd() : -1, POLLIN, 0}};
            if (poll(fds, 2, 50) > 0)
                for (const pollfd& f : fds)
                    if (f.revents & POLLIN) {
                        ssize_t n = recv(f.fd, buffer.data(), buffer.size(), 0);
                        if (n > 0) read_spdp(buffer.data(), std::size_t(n), seen);
                    }
            return seen.size() >= 2;
        },
        std::chrono::seconds(30));

    ASSERT_TRUE(echo.finish()) << c.what << ": the subscriber never heard the publisher";
    EXPECT_EQ(echo.out(), "data: on loopback\n---\n") << c.what << ": " << echo.err();
    ASSERT_TRUE(pub.finish());
    EXPECT_EQ(pub.exit_code(), 0) << pub.err();

    ASSERT_EQ(seen.size(), 2u) << c.what << ": participants announced on loopback";
    for (const auto& [prefix, a] : seen) {
        EXPECT_EQ(a.user_data, "enclave=/;") << c.what;
        int unicast_locators = 0;
        for (const Locator& l : a.locators) {
            ASSERT_EQ(l.kind, 1) << c.what << ": a locator that is not UDPv4";
            const std::uint8_t* ip = l.address + 12;
            if (l.pid == 0x31 || l.pid == 0x32) {
                ++unicast_locators;
                EXPECT_EQ(ip[0], 127) << c.what << ": unicast locator " << int(ip[0]) << "."
                                      << int(ip[1]) << "." << int(ip[2]) << "." << int(ip[3]);
                EXPECT_EQ((l.port - c.port_base - 250 * d) / 250, 0u)
                    << c.what << ": port " << l.port << " outside the domain's ports";
            } else {
                EXPECT_TRUE(mc) << c.what << ": multicast locator though loopback has none";
            }
        }
        EXPECT_GE(unicast_locators, 2) << c.what;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Config, LocalhostOnly,
    ::testing::Values(
        Case{"no CYCLONEDDS_URI", nullptr, 7400},
        Case{"CYCLONEDDS_URI with its own port base",
             "<CycloneDDS><Domain Id=\"any\"><Discovery><Ports><Base>7600</Base></Ports>"
             "</Discovery></Domain></CycloneDDS>",
             7600}),
    [](const ::testing::TestParamInfo<Case>& info) {
        return info.param.user_uri ? "UserUriWins" : "NoUri";
    });

}  // namespace
