// The evalserver program against clients that hold connections open: a normal request is
// still answered, each slow connection is cut in bounded time, and a stop signal ends the
// server at once.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "evalclient/archive_calls.h"
#include "server_process.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// Both statics are built on the first call and then shared by every test in the process. The
// directory is declared first, so it is destroyed after the pair whose files it holds.
const evaltest::TlsPair& tls_pair() {
    static evaltest::TempDir dir;
    static const evaltest::TlsPair pair = evaltest::make_self_signed(dir.path());
    return pair;
}

// This returns a connected blocking TCP socket on the loopback address, or -1 if either socket or
// connect fails. The short-circuit means connect is never tried on a failed socket, and a socket
// that fails to connect is closed before returning.
int connect_to(int port) {
    const int sock = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (sock < 0 || ::connect(sock, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        if (sock >= 0) ::close(sock);
        return -1;
    }
    return sock;
}

// HeaderLineASecond never sends the blank line that ends the headers. NeverSends sends nothing
// after connecting. BodyByteASecond declares a 100000-byte body but adds only one byte each
// second.
enum class Slowness { HeaderLineASecond, NeverSends, BodyByteASecond };

// Clients that open a request and then send one more piece a second, or nothing at all.
class SlowClients {
public:
    // Every socket is connected and sent its opening before the thread starts, so trickle only
    // ever reads a socks_ that no longer changes. If a connect fails, the constructor throws
    // before the thread exists.
    SlowClients(int port, Slowness kind, int count) : kind_(kind) {
        for (int i = 0; i < count; ++i) {
            const int sock = connect_to(port);
            if (sock < 0) throw std::runtime_error("cannot connect to the server");
            socks_.push_back(sock);
            send_all(sock, opening());
        }
        sender_ = std::thread([this] { trickle(); });
    }
    // stop_ is set under the mutex so trickle's wait predicate sees it once notified. Joining
    // comes before closing, so the thread never sends on a descriptor that is already closed.
    ~SlowClients() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stop_ = true;
        }
        wake_.notify_all();
        sender_.join();
        for (int sock : socks_) ::close(sock);
    }

    // How many connections the server has closed.
    int closed_by_server() {
        // poll with a zero timeout only reports readiness and never waits. A readable socket
        // counts as closed when a peeked recv returns 0 (orderly close) or -1 (error). A socket
        // holding unread data counts as open, and the peek leaves that data in place.
        int closed = 0;
        for (int sock : socks_) {
            pollfd p{sock, POLLIN, 0};
            char byte;
            if (::poll(&p, 1, 0) > 0 && ::recv(sock, &byte, 1, MSG_PEEK | MSG_DONTWAIT) <= 0)
                ++closed;
        }
        return closed;
    }

private:
    // The header variant stops after the Host line, and the body variant stops after a partial
    // form field. Either way the server can never see a complete request.
    std::string opening() const {
        switch (kind_) {
            case Slowness::HeaderLineASecond:
                return "GET /mzhub/upload/?username=slow HTTP/1.1\r\nHost: 127.0.0.1\r\n";
            case Slowness::NeverSends:
                return "";
            case Slowness::BodyByteASecond:
                return "POST /mzhub/uploadscore/ HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                       "Content-Type: application/x-www-form-urlencoded\r\n"
                       "Content-Length: 100000\r\n\r\nusername=slow&score=";
        }
        return "";
    }
    // Each header piece gets its own name from n, for example "X-Wait-3: 1" on the fourth tick.
    std::string piece(int n) const {
        switch (kind_) {
            case Slowness::HeaderLineASecond:
                return "X-Wait-" + std::to_string(n) + ": 1\r\n";
            case Slowness::NeverSends:
                return "";
            case Slowness::BodyByteASecond:
                return "x";
        }
        return "";
    }
    // MSG_NOSIGNAL turns a send to a connection the server has closed into an error return rather
    // than SIGPIPE. MSG_DONTWAIT keeps a full buffer from blocking the sender thread. The result
    // is ignored, and a partial send is not retried.
    static void send_all(int sock, const std::string& text) {
        if (!text.empty()) ::send(sock, text.data(), text.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    }
    // The mutex is held except while waiting. wait_for returns true as soon as stop_ is set, which
    // ends the loop. Otherwise it times out after one second with a false result, and piece n goes
    // to every socket. The predicate absorbs spurious wakeups.
    void trickle() {
        std::unique_lock<std::mutex> lock(mutex_);
        for (int n = 0; !wake_.wait_for(lock, 1s, [this] { return stop_; }); ++n)
            for (int sock : socks_) send_all(sock, piece(n));
    }

    const Slowness kind_;
    std::vector<int> socks_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stop_ = false;
    std::thread sender_;
};

struct SlowCase {
    const char* name;
    Slowness kind;
    bool https;
};

// This lets gtest show a parameter by its name in failure messages rather than as raw bytes.
void PrintTo(const SlowCase& c, std::ostream* os) { *os << c.name; }

class SlowClientsTest : public ::testing::TestWithParam<SlowCase> {};

TEST_P(SlowClientsTest, ANormalRequestIsAnsweredAndSlowConnectionsAreCut) {
    evaltest::TempDir tmp;
    std::vector<std::string> extra;
    evalclient::CallOptions options;
    options.total_timeout_seconds = 30;  // without the server's bounds no answer comes at all
    // Over HTTPS the server gets the shared self-signed certificate and key, and the client trusts
    // that same certificate as its CA.
    if (GetParam().https) {
        extra = {"--cert", tls_pair().cert, "--key", tls_pair().key};
        options.ca_file = tls_pair().cert;
    }
    const std::filesystem::path log = tmp.path() / "server.log";
    evaltest::ServerProcess server(tmp.path() / "data", extra, log);
    {
        // Twice as many as the server has workers: once it cuts one to serve the waiting,
        // every worker is held by a slow client.
        SlowClients clients(server.port(), GetParam().kind, 16);
        // The log is read every 50 ms for up to 30 s until the server reports that every worker is
        // busy.
        const auto busy = Clock::now() + 30s;
        while (evaltest::read_file(log).find("every worker is busy") == std::string::npos &&
               Clock::now() < busy)
            std::this_thread::sleep_for(50ms);
        ASSERT_NE(evaltest::read_file(log).find("every worker is busy"), std::string::npos)
            << "the slow clients never took every worker: " << evaltest::read_file(log);

        // With the slow clients holding the workers, this request must still get an answer. On the
        // fresh data directory, the status of "alice" is expected to be "0".
        const evalclient::Reply reply = evalclient::archive_status(server.base(), "alice", options);
        EXPECT_TRUE(reply.transferred) << reply.error;
        EXPECT_EQ(reply.body, "0");

        // Each slow connection ends within the bound on a whole request.
        const auto end = Clock::now() + 40s;
        // The sockets are polled every 100 ms for up to 40 s until all 16 show a close from the
        // server.
        while (clients.closed_by_server() < 16 && Clock::now() < end)
            std::this_thread::sleep_for(100ms);
        EXPECT_EQ(clients.closed_by_server(), 16);
    }
    // The clients' scope has ended here, so their thread is joined and their sockets are closed
    // before the server is stopped.
    EXPECT_EQ(server.stop(), 0);
}

// There are four cases, and only NeverSends also runs over TLS. Each test is named by the case's
// name field.
INSTANTIATE_TEST_SUITE_P(
    Kinds, SlowClientsTest,
    ::testing::Values(SlowCase{"HeaderLineASecond", Slowness::HeaderLineASecond, false},
                      SlowCase{"NeverSends", Slowness::NeverSends, false},
                      SlowCase{"BodyByteASecond", Slowness::BodyByteASecond, false},
                      SlowCase{"NeverSendsOverTls", Slowness::NeverSends, true}),
    [](const auto& info) { return std::string(info.param.name); });

// Both clients are declared after the server, so they are destroyed after it and stay connected
// while stop runs. The 1.5 s sleep lets at least one trickled piece go out first. Stop must then
// return 0 within 5 s.
TEST(SlowClientsStop, AStopSignalEndsTheServerWhateverItsClientsDo) {
    for (const bool https : {false, true}) {
        SCOPED_TRACE(https ? "https" : "http");
        evaltest::TempDir tmp;
        std::vector<std::string> extra;
        if (https) extra = {"--cert", tls_pair().cert, "--key", tls_pair().key};
        evaltest::ServerProcess server(tmp.path() / "data", extra);
        SlowClients header(server.port(), Slowness::HeaderLineASecond, 1);
        SlowClients silent(server.port(), Slowness::NeverSends, 1);
        std::this_thread::sleep_for(1500ms);

        const auto start = Clock::now();
        EXPECT_EQ(server.stop(), 0);
        EXPECT_LT(Clock::now() - start, 5s) << "the server outlived its stop signal";
    }
}

}  // namespace
