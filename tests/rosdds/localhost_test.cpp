// ROS_LOCALHOST_ONLY=1 and CYCLONEDDS_URI together, in programs of the build: any number of
// them on one domain find each other on loopback, which has no MULTICAST flag on stock Linux;
// a URI that selects interfaces alone decides them. The interfaces a program's domain uses
// are read from its participant's discovery messages on the wire.

#include "test_support.h"

#include "dds_domain.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using test_support::TestProcess;

const int kDomain = testsupport::test_domain();

std::string source_file(const char* path) {
    return "file://" + test_support::arena_env("ARENA_SOURCE_DIR") + "/" + path;
}

// An interface other than loopback that is up and takes multicast (eth0 here), with its
// IPv4 address.
struct Interface {
    std::string name;
    in_addr address{};
};
std::optional<Interface> other_interface() {
    ifaddrs* all = nullptr;
    if (getifaddrs(&all) != 0) return std::nullopt;
    std::optional<Interface> found;
    for (ifaddrs* i = all; i && !found; i = i->ifa_next) {
        const unsigned want = IFF_UP | IFF_RUNNING | IFF_MULTICAST;
        if (i->ifa_addr && i->ifa_addr->sa_family == AF_INET && !(i->ifa_flags & IFF_LOOPBACK) &&
            (i->ifa_flags & want) == want)
            found = Interface{i->ifa_name, reinterpret_cast<sockaddr_in*>(i->ifa_addr)->sin_addr};
    }
    freeifaddrs(all);
    return found;
}

// An environment variable of this process, and so of the programs it starts, set (or, for
// null, unset) until the end of the scope.
class ScopedVariable {
public:
    ScopedVariable(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~ScopedVariable() {
        if (old_)
            setenv(name_, old_->c_str(), 1);
        else
            unsetenv(name_);
    }
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

private:
    const char* name_;
    std::optional<std::string> old_;
};

// A UDP socket bound to `port` of `address`, joined to the discovery multicast group on the
// interfaces of `groups`.
class UdpSocket {
public:
    UdpSocket(in_addr_t address, std::uint16_t port, const std::vector<in_addr>& groups = {})
        : fd_(socket(AF_INET, SOCK_DGRAM, 0)) {
        int one = 1;
        setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);  // beside the participants
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(port);
        addr.sin_addr.s_addr = address;
        ok_ = fd_ >= 0 && bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
        for (const in_addr& on : groups) {
            ip_mreq mreq{};
            inet_pton(AF_INET, "239.255.0.1", &mreq.imr_multiaddr);
            mreq.imr_interface = on;
            ok_ = ok_ && setsockopt(fd_, IPPROTO_IP, IP_ADD_MEMBERSHIP, &mreq, sizeof mreq) == 0;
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

std::string dotted(const std::uint8_t* ip) {
    return std::to_string(ip[0]) + "." + std::to_string(ip[1]) + "." + std::to_string(ip[2]) + "." +
           std::to_string(ip[3]);
}

// Which interfaces a domain uses.
enum class Uses { Loopback, Other };

struct Case {
    const char* name;
    const char* what;
    // The URI (null: unset); "{if}" in it stands for the other interface's name, "{next}" for
    // the next domain id.
    std::string uri;
    Uses with_variable;
    Uses without_variable;
    int port_base;
};

void PrintTo(const Case& c, std::ostream* out) { *out << c.what; }

std::string replaced(std::string text, const std::string& from, const std::string& to) {
    for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

class InterfaceChoice : public ::testing::TestWithParam<std::tuple<Case, bool>> {};

// Two programs, a subscriber and a publisher: both start, their participants announce the
// expected interfaces only, with ROS 2's user data, and the message goes through.
TEST_P(InterfaceChoice, DomainUsesTheExpectedInterfaces) {
    const auto& [c, variable] = GetParam();
    const std::optional<Interface> other = other_interface();
    const Uses expected = variable ? c.with_variable : c.without_variable;
    if ((expected == Uses::Other || c.uri.find("{if}") != std::string::npos) && !other)
        GTEST_SKIP() << "no interface but loopback is up and takes multicast";
    const std::string uri = replaced(replaced(c.uri, "{if}", other ? other->name : ""), "{next}",
                                     std::to_string(kDomain + 1));
    const std::string what = std::string(c.what) + (variable ? ", ROS_LOCALHOST_ONLY=1" : "");

    // Participants announce themselves by multicast where the domain has it, else to the
    // port of participant index 0 (which this test takes, leaving them the next ones).
    const std::uint16_t base = std::uint16_t(c.port_base + 250 * kDomain);
    std::vector<in_addr> groups{{htonl(INADDR_LOOPBACK)}};
    if (other) groups.push_back(other->address);
    UdpSocket group(htonl(INADDR_ANY), base, groups);
    UdpSocket unicast(htonl(INADDR_LOOPBACK), std::uint16_t(base + 10));
    ASSERT_TRUE(group.ok() && unicast.ok()) << std::strerror(errno);

    std::map<std::string, Announcement> seen;
    std::unique_ptr<TestProcess> echo, pub;
    {
        ScopedVariable localhost("ROS_LOCALHOST_ONLY", variable ? "1" : nullptr);
        ScopedVariable config("CYCLONEDDS_URI", c.uri.empty() ? nullptr : uri.c_str());
        echo = std::make_unique<TestProcess>(
            "rosdds_topic", QStringList{"echo", "--once", "/lo_only", "std_msgs/String"}, kDomain);
        pub = std::make_unique<TestProcess>(
            "rosdds_topic",
            QStringList{"pub", "-r", "5", "/lo_only", "std_msgs/String", "data: through"}, kDomain);
    }
    ASSERT_TRUE(echo->started() && pub->started());

    std::vector<std::uint8_t> buffer(65536);
    test_support::wait_for(
        [&] {
            pollfd fds[2] = {{group.fd(), POLLIN, 0}, {unicast.fd(), POLLIN, 0}};
            if (poll(fds, 2, 50) > 0)
                for (const pollfd& f : fds)
                    if (f.revents & POLLIN) {
                        ssize_t n = recv(f.fd, buffer.data(), buffer.size(), 0);
                        if (n > 0) read_spdp(buffer.data(), std::size_t(n), seen);
                    }
            return seen.size() >= 2 || pub->finish(0);
        },
        std::chrono::seconds(30));

    ASSERT_TRUE(echo->finish(30000)) << what << ": the subscriber never heard the publisher\n"
                                     << echo->err() << pub->err();
    EXPECT_EQ(echo->exit_code(), 0) << what << ": " << echo->err();
    EXPECT_EQ(echo->out(), "data: through\n---\n") << what << ": " << echo->err();
    EXPECT_TRUE(pub->running()) << what << ": " << pub->err();

    ASSERT_EQ(seen.size(), 2u) << what << ": participants announced on the domain's ports";
    for (const auto& [prefix, a] : seen) {
        EXPECT_EQ(a.user_data, "enclave=/;") << what;
        int unicast_locators = 0;
        for (const Locator& l : a.locators) {
            ASSERT_EQ(l.kind, 1) << what << ": a locator that is not UDPv4";
            if (l.pid != 0x31 && l.pid != 0x32) continue;  // multicast: a group, not an interface
            ++unicast_locators;
            const std::uint8_t* ip = l.address + 12;
            if (expected == Uses::Loopback)
                EXPECT_EQ(ip[0], 127) << what << ": unicast locator " << dotted(ip);
            else
                EXPECT_EQ(std::memcmp(ip, &other->address, 4), 0)
                    << what << ": unicast locator " << dotted(ip) << ", not that of "
                    << other->name;
        }
        EXPECT_GE(unicast_locators, 2) << what;
    }
}

const std::string kLoopbackFile = source_file("platform/cyclonedds-loopback.xml");

const Case kCases[] = {
    {"NoUri", "no CYCLONEDDS_URI", "", Uses::Loopback, Uses::Other, 7400},
    {"LoByName", "lo by name, in Cyclone's short form",
     "<General><Interfaces><NetworkInterface name=\"lo\"/></></>", Uses::Loopback, Uses::Loopback,
     7400},
    {"LoopbackAddress", "127.0.0.1 by address",
     "<CycloneDDS><Domain Id=\"any\"><General><Interfaces>"
     "<NetworkInterface address=\"127.0.0.1\"/></Interfaces></General></Domain></CycloneDDS>",
     Uses::Loopback, Uses::Loopback, 7400},
    {"OtherByName", "the other interface by name",
     "<CycloneDDS><Domain Id=\"any\"><General><Interfaces><NetworkInterface name=\"{if}\"/>"
     "</Interfaces><MulticastTimeToLive>0</MulticastTimeToLive></General></Domain></CycloneDDS>",
     Uses::Other, Uses::Other, 7400},
    {"File", "the loopback file", kLoopbackFile, Uses::Loopback, Uses::Loopback, 7400},
    {"PortBaseThenFile", "a port base, then the loopback file",
     "<Discovery><Ports><Base>7600</Base></Ports></Discovery>, " + kLoopbackFile, Uses::Loopback,
     Uses::Loopback, 7600},
    {"NoInterfaces", "settings without interfaces",
     "<CycloneDDS><Domain Id=\"any\"><General><MulticastTimeToLive>0</MulticastTimeToLive>"
     "</General><Discovery><Ports><Base>7600</Base></Ports></Discovery></Domain></CycloneDDS>",
     Uses::Loopback, Uses::Other, 7600},
    {"OtherForAnotherDomain", "the other interface, for another domain",
     "<CycloneDDS><Domain Id=\"any\"><General><MulticastTimeToLive>0</MulticastTimeToLive>"
     "</General></Domain><Domain Id=\"{next}\"><General><Interfaces>"
     "<NetworkInterface name=\"{if}\"/></Interfaces></General></Domain></CycloneDDS>",
     Uses::Loopback, Uses::Other, 7400},
};

// Each URI with and without ROS_LOCALHOST_ONLY=1, but for Cyclone's defaults without the
// variable: they choose the other interface with multicast that leaves this host (the URIs
// that leave the choice to Cyclone keep it here with multicast time-to-live 0).
std::vector<std::tuple<Case, bool>> runs() {
    std::vector<std::tuple<Case, bool>> all;
    for (const Case& c : kCases) {
        all.emplace_back(c, true);
        if (!c.uri.empty()) all.emplace_back(c, false);
    }
    return all;
}

INSTANTIATE_TEST_SUITE_P(Uri, InterfaceChoice, ::testing::ValuesIn(runs()),
                         [](const ::testing::TestParamInfo<std::tuple<Case, bool>>& info) {
                             return std::string(std::get<0>(info.param).name) +
                                    (std::get<1>(info.param) ? "_LocalhostOnly" : "_Unset");
                         });

// A CYCLONEDDS_URI file that cannot be read: the program says which.
TEST(LocalhostOnlyUri, UnreadableFileIsNamed) {
    ScopedVariable localhost("ROS_LOCALHOST_ONLY", "1");
    ScopedVariable config("CYCLONEDDS_URI", "file:///nonexistent/cyclonedds.xml");
    TestProcess echo("rosdds_topic", {"echo", "--once", "/lo_only", "std_msgs/String"}, kDomain);
    ASSERT_TRUE(echo.finish());
    EXPECT_NE(echo.exit_code(), 0);
    EXPECT_NE(echo.err().find("/nonexistent/cyclonedds.xml named in CYCLONEDDS_URI"),
              std::string::npos)
        << echo.err();
}

// Thirty programs with ROS_LOCALHOST_ONLY=1 on one domain: every one starts, and a message
// from one reaches all the others; also when only four participant index ports are there.
struct CrowdCase {
    const char* name;
    const char* file;  // CYCLONEDDS_URI's file below the sources, or none
    bool few_indices;  // the URI leaves four participant index ports
};

void PrintTo(const CrowdCase& c, std::ostream* out) { *out << c.name; }

class Crowd : public ::testing::TestWithParam<CrowdCase> {};

TEST_P(Crowd, ThirtyProgramsOnLoopbackAllHearOne) {
    constexpr int kPrograms = 30;
    const CrowdCase& c = GetParam();
    std::string uri = c.file ? source_file(c.file) : "";
    if (c.few_indices)
        uri += std::string(uri.empty() ? "" : ",") +
               "<CycloneDDS><Domain Id=\"any\"><Discovery><ParticipantIndex>auto"
               "</ParticipantIndex><MaxAutoParticipantIndex>3</MaxAutoParticipantIndex>"
               "</Discovery></Domain></CycloneDDS>";
    ScopedVariable localhost("ROS_LOCALHOST_ONLY", "1");
    ScopedVariable config("CYCLONEDDS_URI", uri.empty() ? nullptr : uri.c_str());
    std::vector<std::unique_ptr<TestProcess>> echoes;
    for (int i = 1; i < kPrograms; ++i)
        echoes.push_back(std::make_unique<TestProcess>(
            "rosdds_topic", QStringList{"echo", "--once", "/crowd", "std_msgs/String"}, kDomain));
    TestProcess pub("rosdds_topic", {"pub", "-r", "5", "/crowd", "std_msgs/String", "data: all"},
                    kDomain);
    ASSERT_TRUE(pub.started());
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    int heard = 0;
    for (std::size_t i = 0; i < echoes.size(); ++i) {
        TestProcess& echo = *echoes[i];
        ASSERT_TRUE(echo.started()) << "program " << i;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            end - std::chrono::steady_clock::now());
        if (!echo.finish(std::max(0, int(left.count())))) {
            ADD_FAILURE() << "program " << i << " never heard the publisher: " << echo.err();
            continue;
        }
        EXPECT_EQ(echo.exit_code(), 0) << "program " << i << ": " << echo.err();
        EXPECT_EQ(echo.out(), "data: all\n---\n") << "program " << i << ": " << echo.err();
        heard += echo.out() == "data: all\n---\n";
    }
    EXPECT_EQ(heard, kPrograms - 1);
    EXPECT_TRUE(pub.running()) << pub.err();
}

const CrowdCase crowd_cases[] = {
    {"NoUri", nullptr, false},
    {"LoopbackFile", "platform/cyclonedds-loopback.xml", false},
    {"NoUriFourIndices", nullptr, true},
    {"LoopbackFileFourIndices", "platform/cyclonedds-loopback.xml", true},
};

INSTANTIATE_TEST_SUITE_P(Config, Crowd, ::testing::ValuesIn(crowd_cases),
                         [](const ::testing::TestParamInfo<CrowdCase>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
