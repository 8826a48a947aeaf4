// The station's archive calls: what they put on the wire, and how they fail.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "evalclient/archive_calls.h"
#include "server_process.h"

namespace fs = std::filesystem;

namespace {

// Takes one connection on a loopback port, keeps the request as it came, and answers
// `reply` (or nothing at all, until destroyed, when `answer` is false).
class OneShotServer {
public:
    explicit OneShotServer(std::string reply, bool answer = true)
        : reply_(std::move(reply)), answer_(answer) {
        listener_ = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (bind(listener_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
            listen(listener_, 1) != 0)
            throw std::runtime_error("cannot listen on loopback");
        socklen_t len = sizeof addr;
        getsockname(listener_, reinterpret_cast<sockaddr*>(&addr), &len);
        port_ = ntohs(addr.sin_port);
        thread_ = std::thread([this] { serve(); });
    }
    ~OneShotServer() {
        shutdown(listener_, SHUT_RDWR);
        if (connection_ >= 0) shutdown(connection_, SHUT_RDWR);
        thread_.join();
        close(listener_);
    }
    std::string base() const { return "http://127.0.0.1:" + std::to_string(port_); }
    // Valid once the call that it answered has returned.
    const std::string& request() const { return request_; }

private:
    void serve() {
        connection_ = accept(listener_, nullptr, nullptr);
        if (connection_ < 0) return;
        char buffer[65536];
        std::size_t want = std::string::npos;
        while (request_.size() < want) {
            const ssize_t n = recv(connection_, buffer, sizeof buffer, 0);
            if (n <= 0) break;
            request_.append(buffer, static_cast<std::size_t>(n));
            const auto head_end = request_.find("\r\n\r\n");
            if (want == std::string::npos && head_end != std::string::npos) {
                std::string head = request_.substr(0, head_end);
                std::transform(head.begin(), head.end(), head.begin(),
                               [](unsigned char c) { return std::tolower(c); });
                const auto at = head.find("content-length:");
                want =
                    head_end + 4 + (at == std::string::npos ? 0 : std::stoul(head.substr(at + 15)));
            }
        }
        if (answer_) {
            const std::string response =
                "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(reply_.size()) +
                "\r\nConnection: close\r\n\r\n" + reply_;
            send(connection_, response.data(), response.size(), MSG_NOSIGNAL);
        } else {
            while (recv(connection_, buffer, sizeof buffer, 0) > 0) {
            }
        }
        close(connection_);
    }

    std::string reply_;
    bool answer_;
    int listener_ = -1;
    int connection_ = -1;
    int port_ = 0;
    std::string request_;
    std::thread thread_;
};

std::vector<std::string> header_names(const std::string& request) {
    std::vector<std::string> names;
    const std::string head = request.substr(0, request.find("\r\n\r\n"));
    std::size_t pos = head.find("\r\n");
    while (pos != std::string::npos) {
        const std::size_t start = pos + 2;
        const std::size_t colon = head.find(':', start);
        names.push_back(head.substr(start, colon - start));
        pos = head.find("\r\n", start);
    }
    std::sort(names.begin(), names.end());
    return names;
}

TEST(ArchiveCalls, StatusAndDownloadSendOnlyTheEncodedName) {
    for (const bool download : {false, true}) {
        OneShotServer server("1\n");
        const auto reply = download ? evalclient::archive_download(server.base(), "a&b=c+d 张")
                                    : evalclient::archive_status(server.base(), "a&b=c+d 张");
        ASSERT_TRUE(reply.transferred) << reply.error;
        EXPECT_EQ(reply.body, "1\n");  // kept exactly as sent
        EXPECT_EQ(reply.status, 200);
        const std::string path = download ? "/mzhub/download/" : "/mzhub/upload/";
        EXPECT_EQ(server.request().substr(0, server.request().find("\r\n")),
                  "GET " + path + "?username=a%26b%3Dc%2Bd%20%E5%BC%A0 HTTP/1.1");
        EXPECT_EQ(header_names(server.request()), (std::vector<std::string>{"Accept", "Host"}));
    }
}

TEST(ArchiveCalls, UploadSendsTheNameThenTheFileUnderItsBaseName) {
    evaltest::TempDir dir;
    const std::string bytes("PK\x03\x04\0\r\n--not a boundary\r\n\xff", 26);
    fs::create_directories(dir.path() / "my dir");
    const fs::path file = dir.path() / "my dir" / "oldcontest.zip";
    evaltest::write_file(file, bytes);

    OneShotServer server("1");
    const auto reply = evalclient::archive_upload(server.base(), "张三", file.string());
    ASSERT_TRUE(reply.transferred) << reply.error;
    EXPECT_EQ(reply.body, "1");

    const std::string& request = server.request();
    EXPECT_EQ(request.substr(0, request.find("\r\n")), "POST /mzhub/upload/ HTTP/1.1");
    EXPECT_EQ(header_names(request),
              (std::vector<std::string>{"Accept", "Content-Length", "Content-Type", "Host"}));
    EXPECT_NE(request.find("Content-Type: multipart/form-data; boundary="), std::string::npos);
    const auto name_part =
        request.find("Content-Disposition: form-data; name=\"username\"\r\n\r\n张三\r\n");
    const auto file_part =
        request.find("Content-Disposition: form-data; name=\"file\"; filename=\"oldcontest.zip\"");
    ASSERT_NE(name_part, std::string::npos) << request;
    ASSERT_NE(file_part, std::string::npos) << request;
    EXPECT_LT(name_part, file_part);
    EXPECT_NE(request.find("\r\n\r\n" + bytes + "\r\n--", file_part), std::string::npos);
}

TEST(ArchiveCalls, AnUnreadableArchiveSendsNothing) {
    OneShotServer server("1");
    const auto reply =
        evalclient::archive_upload(server.base(), "alice", "/nonexistent/contest.zip");
    EXPECT_FALSE(reply.transferred);
    EXPECT_NE(reply.error.find("/nonexistent/contest.zip"), std::string::npos) << reply.error;
}

TEST(ArchiveCalls, TransportFailuresAreNoReply) {
    evaltest::TempDir dir;
    const evaltest::TlsPair tls = evaltest::make_self_signed(dir.path());
    evaltest::ServerProcess https(dir.path() / "data", {"--cert", tls.cert, "--key", tls.key});
    // Trusted the way the score upload's curl program is told to trust it.
    setenv("CURL_CA_BUNDLE", tls.cert.c_str(), 1);
    const evalclient::CallOptions trusted = evalclient::call_options_from_environment();
    unsetenv("CURL_CA_BUNDLE");

    // The trusted pair works, so the failures below are the failures they claim to be.
    ASSERT_TRUE(evalclient::archive_status(https.base(), "alice", trusted).transferred);

    int closed_port = 0;
    {
        OneShotServer gone("");
        closed_port = std::stoi(gone.base().substr(gone.base().rfind(':') + 1));
    }
    const std::string localhost = "https://localhost:" + std::to_string(https.port());
    const struct {
        std::string base;
        evalclient::CallOptions options;
        const char* what;
        const char* says;  // in libcurl's words
    } cases[] = {
        {https.base(), {}, "a certificate that nobody trusts", "SSL"},
        {localhost, trusted, "a certificate for another host name", "SSL"},
        {"http://127.0.0.1:" + std::to_string(closed_port), {}, "a refused connection", "connect"},
        {"file://" + dir.path().string(), {}, "a scheme other than HTTP(S)", "file"},
    };
    for (const auto& c : cases) {
        const auto reply = evalclient::archive_status(c.base, "alice", c.options);
        EXPECT_FALSE(reply.transferred) << c.what;
        EXPECT_NE(reply.error.find(c.base), std::string::npos) << c.what << ": " << reply.error;
        EXPECT_TRUE(reply.body.empty()) << c.what;
        EXPECT_NE(reply.error.find(c.says), std::string::npos) << c.what << ": " << reply.error;
    }
}

TEST(ArchiveCalls, AServerThatNeverAnswersEndsTheCall) {
    OneShotServer silent("", false);
    evalclient::CallOptions options;
    options.stall_timeout_seconds = 1;
    const auto reply = evalclient::archive_download(silent.base(), "alice", options);
    EXPECT_FALSE(reply.transferred);
    EXPECT_FALSE(reply.error.empty());
}

}  // namespace
