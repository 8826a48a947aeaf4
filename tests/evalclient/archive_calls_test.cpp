// The station's archive calls: what they put on the wire, and how they fail.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <string>
#include <thread>

#include "evalclient/archive_calls.h"
#include "evalclient/archive_texts.h"
#include "scripted_server.h"
#include "server_process.h"

namespace fs = std::filesystem;

namespace {

using evaltest::ScriptedServer;

// Builds an answer that replies with HTTP 200 and `body`, for a scripted server that only has to
// answer.
ScriptedServer::Answer replying(const std::string& body) {
    return {ScriptedServer::Kind::reply, 200, body};
}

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
    // Both GET calls must send the name the same way. Only the path differs: status asks the
    // upload path and download asks the download path.
    for (const bool download : {false, true}) {
        ScriptedServer server(replying("1\n"));
        const auto reply = download ? evalclient::archive_download(server.base(), "a&b=c+d 张")
                                    : evalclient::archive_status(server.base(), "a&b=c+d 张");
        ASSERT_TRUE(reply.transferred) << reply.error;
        // The trailing newline is not trimmed. Judging the body is left to the text helpers.
        EXPECT_EQ(reply.body, "1\n");  // kept exactly as sent
        EXPECT_EQ(reply.status, 200);
        const std::string path = download ? "/mzhub/download/" : "/mzhub/upload/";
        const std::string request = server.requests().at(0).text;
        // The reserved characters & = + and the space are each escaped. The last character goes as
        // its three UTF-8 bytes, each as %XX, so the name cannot add or split query fields.
        EXPECT_EQ(request.substr(0, request.find("\r\n")),
                  "GET " + path + "?username=a%26b%3Dc%2Bd%20%E5%BC%A0 HTTP/1.1");
        // No headers besides Accept and Host are sent, so a status or download call carries no
        // body or cookie.
        EXPECT_EQ(header_names(request), (std::vector<std::string>{"Accept", "Host"}));
    }
}

TEST(ArchiveCalls, UploadSendsTheNameThenTheFileUnderItsBaseName) {
    evaltest::TempDir dir;
    // The length 26 is needed because the literal holds a NUL. Without it the string would end
    // after four bytes. The CRLF and "--" line test that the file part is not parsed or altered.
    const std::string bytes("PK\x03\x04\0\r\n--not a boundary\r\n\xff", 26);
    fs::create_directories(dir.path() / "my dir");
    const fs::path file = dir.path() / "my dir" / "oldcontest.zip";
    evaltest::write_file(file, bytes);

    ScriptedServer server;
    // The folder name holds a space, and only the base name may reach the server.
    const auto reply = evalclient::archive_upload(server.base(), "张三", file.string());
    ASSERT_TRUE(reply.transferred) << reply.error;
    EXPECT_EQ(reply.body, "1");

    const std::string request = server.requests().at(0).text;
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
    // The username part must come before the file part.
    EXPECT_LT(name_part, file_part);
    // The file's bytes must stand whole between the part's blank line and the next boundary's CRLF
    // "--", so nothing was cut at the NUL or changed.
    EXPECT_NE(request.find("\r\n\r\n" + bytes + "\r\n--", file_part), std::string::npos);
}

// A file that cannot be read fails locally before any connection, and the error names the path.
TEST(ArchiveCalls, AnUnreadableArchiveSendsNothing) {
    ScriptedServer server;
    const auto reply =
        evalclient::archive_upload(server.base(), "alice", "/nonexistent/contest.zip");
    EXPECT_FALSE(reply.transferred);
    EXPECT_EQ(reply.failure, evalclient::Failure::local);
    EXPECT_TRUE(server.requests().empty());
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

    // The scripted server is destroyed at the end of the block, so a connection to its port is
    // refused.
    int closed_port = 0;
    {
        ScriptedServer gone;
        closed_port = gone.port();
    }
    // This is the same HTTPS server reached under the name localhost. With the trusted options,
    // only the host name check is left to fail.
    const std::string localhost = "https://localhost:" + std::to_string(https.port());
    const struct {
        std::string base;
        evalclient::CallOptions options;
        const char* what;
        const char* says;  // in libcurl's words
        evalclient::Failure failure;
    } cases[] = {
        {https.base(),
         {},
         "a certificate that nobody trusts",
         "SSL",
         evalclient::Failure::untrusted_certificate},
        {localhost, trusted, "a certificate for another host name", "SSL",
         evalclient::Failure::untrusted_certificate},
        {"http://127.0.0.1:" + std::to_string(closed_port),
         {},
         "a refused connection",
         "connect",
         evalclient::Failure::no_answer},
        {"file://" + dir.path().string(),
         {},
         "a scheme other than HTTP(S)",
         "file",
         evalclient::Failure::no_answer},
    };
    // Each failure must send no body, give the expected kind, and name both the base URL and
    // libcurl's word for the cause, so the message says where and why.
    for (const auto& c : cases) {
        const auto reply = evalclient::archive_status(c.base, "alice", c.options);
        EXPECT_FALSE(reply.transferred) << c.what;
        EXPECT_EQ(reply.failure, c.failure) << c.what;
        EXPECT_NE(reply.error.find(c.base), std::string::npos) << c.what << ": " << reply.error;
        EXPECT_TRUE(reply.body.empty()) << c.what;
        EXPECT_NE(reply.error.find(c.says), std::string::npos) << c.what << ": " << reply.error;
    }
}

TEST(ArchiveCalls, SilentAndTricklingServersEndWithinTheTimeLimit) {
    const evalclient::CallOptions defaults;
    // The short limit below is only meaningful if the default stays bounded too.
    ASSERT_LE(defaults.total_timeout_seconds, 30);
    ScriptedServer silent({ScriptedServer::Kind::silent});
    ScriptedServer trickling({ScriptedServer::Kind::trickle});
    // A short limit: the trickle never ends by itself, so only the limit ends it.
    evalclient::CallOptions options;
    options.total_timeout_seconds = 2;
    const auto timed = [options](const std::string& base) {
        const auto start = std::chrono::steady_clock::now();
        const auto reply = evalclient::archive_download(base, "alice", options);
        return std::make_pair(reply, std::chrono::steady_clock::now() - start);
    };
    // Both calls run at once, so the test waits about one limit rather than two.
    auto from_silent = std::async(std::launch::async, timed, silent.base());
    auto from_trickling = std::async(std::launch::async, timed, trickling.base());
    for (auto* call : {&from_silent, &from_trickling}) {
        const auto [reply, took] = call->get();
        EXPECT_FALSE(reply.transferred);
        EXPECT_EQ(reply.failure, evalclient::Failure::no_answer) << reply.error;
        // The 20 s bound leaves slack over the 2 s limit on a slow machine.
        EXPECT_LT(took, std::chrono::seconds(20));
        // rfind at position 0 is a starts-with check on the user message.
        EXPECT_EQ(evalclient::call_problem_text(reply).rfind("评测服务器没有回答", 0), 0u);
    }
}

TEST(ArchiveCalls, ACancelEndsARunningCall) {
    ScriptedServer silent({ScriptedServer::Kind::silent});
    std::atomic<bool> cancel{false};
    evalclient::CallOptions options;
    options.cancel = &cancel;
    auto call = std::async(std::launch::async,
                           [&] { return evalclient::archive_status(silent.base(), "a", options); });
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // The test waits until the request has reached the server, so the cancel stops a running call
    // rather than one that has not yet connected.
    while (silent.requests().empty() && std::chrono::steady_clock::now() < give_up)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_FALSE(silent.requests().empty()) << "no request reached the silent server within 20 s";
    cancel = true;
    // A call that ignored the flag would hang on the silent server. The 10 s wait turns that into
    // a failure, not a stuck test.
    ASSERT_EQ(call.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_EQ(call.get().failure, evalclient::Failure::cancelled);
}

TEST(ArchiveCalls, ARefusalKeepsItsStatusAndReason) {
    ScriptedServer refusing({ScriptedServer::Kind::reply, 400, "invalid user name\nmore"});
    const auto reply = evalclient::archive_status(refusing.base(), "alice");
    ASSERT_TRUE(reply.transferred);
    EXPECT_EQ(reply.status, 400);
    // Only the body's first line goes into the message; "more" is left out.
    EXPECT_EQ(evalclient::call_problem_text(reply),
              "评测服务器拒绝了请求：HTTP 400（invalid user name）。请重试；若一直被拒绝，请联系"
              "服务器管理员。");
}

}  // namespace
