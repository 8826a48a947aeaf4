// The evalserver program over HTTP and HTTPS, driven by the station's own client calls and by
// the curl program, as the station uses them.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <random>
#include <string>

#include "contest/score_record.h"
#include "evalclient/archive_calls.h"
#include "evalclient/archive_texts.h"
#include "evalclient/score_upload.h"
#include "server_process.h"

namespace fs = std::filesystem;
using evaltest::RunResult;

namespace {

// The function-local statics make one certificate pair for the whole test program on first use and
// keep its folder until the program exits, so openssl runs at most once for both the HTTPS fixture
// and the command-line test.
const evaltest::TlsPair& tls_pair() {
    static evaltest::TempDir dir;
    static const evaltest::TlsPair pair = evaltest::make_self_signed(dir.path());
    return pair;
}

// A fixed seed gives the same bytes on every run; keeping the low 8 bits of each draw lets any
// byte value appear, zero included.
std::string random_bytes(std::size_t size, unsigned seed) {
    std::mt19937 gen(seed);
    std::string bytes(size, '\0');
    for (auto& b : bytes) b = static_cast<char>(gen() & 0xff);
    return bytes;
}

// Lists folders as well as files, as paths relative to `dir`, sorted so that a comparison does not
// depend on the order of the directory listing.
std::vector<std::string> files_in(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(dir))
        names.push_back(fs::relative(entry.path(), dir).string());
    std::sort(names.begin(), names.end());
    return names;
}

// The parameter picks the scheme: false runs over plain HTTP, true over HTTPS with the test
// certificate. Each test gets a fresh temporary folder and a fresh server.
class EvalServer : public ::testing::TestWithParam<bool> {
protected:
    bool https() const { return GetParam(); }

    void SetUp() override {
        std::vector<std::string> extra;
        if (https()) {
            // The server gets the pair, and the client calls get the same certificate as their
            // only trusted authority.
            extra = {"--cert", tls_pair().cert, "--key", tls_pair().key};
            options.ca_file = tls_pair().cert;
        }
        server = std::make_unique<evaltest::ServerProcess>(data, extra);
        // rfind with position 0 only matches at the start, so this checks that the server took the
        // scheme the parameter asked for.
        ASSERT_EQ(server->base().rfind(https() ? "https://127.0.0.1:" : "http://127.0.0.1:", 0), 0u)
            << server->base();
    }

    void TearDown() override {
        if (server) {
            // Zero means the server exited normally on SIGTERM; a server that had to be killed
            // reports -1.
            EXPECT_EQ(server->stop(), 0) << "the server did not end cleanly";
        }
    }

    // The curl program with the station's trust: the test's certificate under HTTPS.
    RunResult curl(const std::vector<std::string>& args) const {
        // -s hides the progress meter while -S still prints errors, which run_program merges into
        // the output.
        std::vector<std::string> all{"curl", "-s", "-S"};
        all.insert(all.end(), args.begin(), args.end());
        return evaltest::run_program(
            all, https() ? std::vector<std::string>{"CURL_CA_BUNDLE=" + tls_pair().cert}
                         : std::vector<std::string>{});
    }

    // Body and status of one request made with curl; the status code is on the last line.
    std::pair<std::string, int> curl_reply(std::vector<std::string> args) const {
        // -w writes a newline and the status code after the body, so the last newline is the split
        // point and newlines inside the body survive. For example, "1\n200" gives {"1", 200};
        // output without any newline gives the whole text and 0.
        args.insert(args.begin(), {"-w", "\n%{http_code}"});
        const RunResult r = curl(args);
        EXPECT_EQ(r.exit_code, 0) << r.output;
        const auto split = r.output.rfind('\n');
        if (split == std::string::npos) return {r.output, 0};
        return {r.output.substr(0, split), std::atoi(r.output.c_str() + split + 1)};
    }

    fs::path put_file(const std::string& relative, const std::string& bytes) {
        // Parent folders are made as needed, so nested names such as "sub/oldcontest.zip" work,
        // and an existing file is overwritten, which lets loops reuse "contest.zip".
        const fs::path path = tmp.path() / relative;
        fs::create_directories(path.parent_path());
        evaltest::write_file(path, bytes);
        return path;
    }

    // Members are built in declaration order, so `tmp` must stay above `data`, which is computed
    // from its path.
    evaltest::TempDir tmp;
    fs::path data = tmp.path() / "data";
    evalclient::CallOptions options;
    std::unique_ptr<evaltest::ServerProcess> server;
};

// Before any upload, both the status and the download reply "0" for none stored.
TEST_P(EvalServer, ArchiveRoundTrip) {
    const std::string& base = server->base();
    auto status = evalclient::archive_status(base, "alice", options);
    ASSERT_TRUE(status.transferred) << status.error;
    EXPECT_EQ(status.body, "0");
    EXPECT_EQ(evalclient::archive_download(base, "alice", options).body, "0");

    // Large enough that libcurl would otherwise wait for "100 Continue".
    const std::string first = random_bytes(3 << 20, 1);
    // 3 << 20 is 3,145,728 random bytes, uploaded from a file named contest.zip.
    const auto upload =
        evalclient::archive_upload(base, "alice", put_file("contest.zip", first).string(), options);
    ASSERT_TRUE(upload.transferred) << upload.error;
    EXPECT_EQ(upload.body, "1");
    EXPECT_EQ(evalclient::archive_status(base, "alice", options).body, "1");
    const auto download = evalclient::archive_download(base, "alice", options);
    ASSERT_TRUE(download.transferred) << download.error;
    // EXPECT_TRUE with == keeps gtest from printing two strings of several megabytes when they
    // differ.
    EXPECT_TRUE(download.body == first) << "the archive came back changed";
    // The archive is stored as archives/<user>.zip, whatever the uploaded file was called.
    EXPECT_TRUE(evaltest::read_file(data / "archives/alice.zip") == first);

    // A new upload, under another base name, replaces the stored one.
    const std::string second = random_bytes(1000, 2);
    EXPECT_EQ(evalclient::archive_upload(base, "alice",
                                         put_file("sub/oldcontest.zip", second).string(), options)
                  .body,
              "1");
    EXPECT_TRUE(evalclient::archive_download(base, "alice", options).body == second);
    EXPECT_EQ(evalclient::archive_status(base, "bob", options).body, "0");
    // Only one file is left after the replacement: no leftover from the first upload and no
    // temporary file.
    EXPECT_EQ(files_in(data / "archives"), std::vector<std::string>{"alice.zip"});
}

TEST_P(EvalServer, NamesWithFormCharactersAndChineseKeepTheirOwnArchive) {
    // Names holding form separators, a space, a percent sign, query and fragment characters, and
    // Chinese. Each gets a different content, so a name that is split or decoded wrongly would
    // read back another user's archive or none at all.
    const std::vector<std::string> names{"张三", "a&b=c+d", "first last", "100%", "a?b#c"};
    for (std::size_t i = 0; i < names.size(); ++i) {
        const std::string bytes = "archive of " + names[i];
        const auto upload = evalclient::archive_upload(
            server->base(), names[i], put_file("contest.zip", bytes).string(), options);
        EXPECT_EQ(upload.body, "1") << names[i] << ": " << upload.error;
    }
    for (const auto& name : names) {
        EXPECT_EQ(evalclient::archive_status(server->base(), name, options).body, "1") << name;
        EXPECT_EQ(evalclient::archive_download(server->base(), name, options).body,
                  "archive of " + name);
    }
    // The non-ASCII name is stored under its own UTF-8 bytes.
    EXPECT_TRUE(fs::exists(data / "archives/张三.zip"));
}

TEST_P(EvalServer, NamesThatTryToEscapeAreRefused) {
    const fs::path archive = put_file("contest.zip", "PK escape");
    for (const std::string name :
         {"../escape", "..", "a/../../escape", "/tmp/escape", "", "a\nb"}) {
        const auto upload =
            evalclient::archive_upload(server->base(), name, archive.string(), options);
        // The HTTP exchange itself must succeed: the refusal comes as a reply whose text names the
        // user name as the problem.
        ASSERT_TRUE(upload.transferred) << upload.error;
        EXPECT_EQ(evalclient::upload_reply_text(upload.body), evalclient::upload_failed_text)
            << name;
        EXPECT_NE(upload.body.find("user name"), std::string::npos) << upload.body;
        const auto status = evalclient::archive_status(server->base(), name, options);
        EXPECT_EQ(evalclient::status_reply_text(status.body), evalclient::archive_status_error_text)
            << name << ": " << status.body;
        // A refused download says "none stored", so the station never saves an error text.
        EXPECT_EQ(evalclient::archive_download(server->base(), name, options).body, "0") << name;
    }
    // Besides the uploaded source file, only the empty data folders exist, so no refused name
    // created anything below the test's folder.
    EXPECT_EQ(files_in(tmp.path()),
              (std::vector<std::string>{"contest.zip", "data", "data/archives", "data/scores"}));
}

TEST_P(EvalServer, WrongMultipartBodiesStoreNothing) {
    // Raw curl requests bypass the station's client and send forms it would never build.
    const std::string url = server->base() + "/mzhub/upload/";
    const std::string file = "file=@" + put_file("contest.zip", "PK data").string();
    // An archive whose whole content is "0" would read back like the "none stored" reply, so it
    // must be refused.
    const std::string zero = "file=@" + put_file("zero/contest.zip", "0").string();
    const std::vector<std::vector<std::string>> posts = {
        {"-F", "username=alice"},                                    // no file part
        {"-F", file},                                                // no user name
        {"-F", "username=alice", "-F", "file=text"},                 // a text field named file
        {"-F", "username=alice", "-F", "username=bob", "-F", file},  // two user names
        {"-F", "username=alice", "-F", zero},  // could never be told from "none"
        {"-d", "username=alice&file=PK"},      // not multipart at all
        {"-H", "Content-Type: multipart/form-data; boundary=b", "--data-binary",
         "--b\r\nContent-Disposition: form-data; name=\"username\"\r\n\r\nalice"},  // cut off
        {"-H", "Content-Type: multipart/form-data", "--data-binary", "no boundary"},
    };
    // `args` is a copy, so appending the URL leaves `posts` unchanged; args[1] is the first
    // option's value and labels the failing case.
    for (auto args : posts) {
        args.push_back(url);
        const auto [body, code] = curl_reply(args);
        EXPECT_NE(body, "1") << args[1];
        EXPECT_FALSE(body.empty()) << "a refusal should say why: " << args[1];
        // Every refusal must be a client error, 400 to 499, never a server error.
        EXPECT_GE(code, 400) << args[1];
        EXPECT_LT(code, 500) << args[1] << ": " << body;
    }
    EXPECT_EQ(evalclient::archive_status(server->base(), "alice", options).body, "0");
    EXPECT_TRUE(fs::is_empty(data / "archives"));
}

TEST_P(EvalServer, ScoreRecordsArriveByteForByte) {
    contest::ScoreValues values;
    values.run_id = "1765862400";
    values.total_time = 61.25;
    values.scores = {12.5, 40.0, 1e+16};
    const std::string first = contest::score_record(values, 1765862400);
    // Far longer than the library's limit for form bodies that it parses itself.
    values.scores.assign(2000, 0.1 + 0.2);
    const std::string second = contest::score_record(values, 1765862460);
    ASSERT_GT(second.size(), 20000u);

    const std::string user = "a&b=c+d e";
    // Goes through pointers to avoid copying both records.
    for (const std::string* record : {&first, &second}) {
        std::vector<std::string> args{"curl"};
        for (auto& a : evalclient::score_upload_arguments(server->base(), user, *record))
            args.push_back(a);
        const RunResult r = evaltest::run_program(
            args, https() ? std::vector<std::string>{"CURL_CA_BUNDLE=" + tls_pair().cert}
                          : std::vector<std::string>{});
        EXPECT_EQ(r.exit_code, 0) << r.output;
        EXPECT_EQ(r.output, "1\n\n200");  // the reply, no redirection, its status (--silent)
    }
    // The name's '&', '=', '+' and space reach the file name unchanged, and the two records are
    // appended in order, byte for byte.
    EXPECT_EQ(evaltest::read_file(data / "scores" / (user + ".txt")), first + second);
}

// The station's upload as curl ends it: taken, refused for good, or worth another try.
TEST_P(EvalServer, ScoreUploadEndsAreToldApart) {
    const std::string record = "Thu Dec 17 05:15:30 2026  Id:375\nrecord\n";
    fs::create_directories(data / "scores" / "bob.txt");  // cannot be appended to: 500
    using End = evalclient::UploadEnd;
    // `why` must occur in the outcome's explanation; an empty one matches any text.
    const struct {
        std::string base, user;
        End end;
        std::string why;  // a part of it
    } cases[] = {
        {server->base(), "alice", End::sent, ""},
        {server->base(), "a/b", End::refused, "HTTP 400；服务器回答：invalid user name"},
        {server->base() + "/wrong", "alice", End::setup, "HTTP 404"},
        {server->base(), "bob", End::failed, "500"},
        {"http://127.0.0.1:9", "alice", End::failed, "curl: (7)"},
    };
    for (const auto& c : cases) {
        const fs::path error = tmp.path() / "curl.err";
        // Emptied for each case, so the text read back holds only this case's curl errors.
        evaltest::write_file(error, "");
        std::vector<std::string> args{"curl", "--stderr", error.string()};
        for (auto& a : evalclient::score_upload_arguments(c.base, c.user, record))
            args.push_back(a);
        const RunResult r = evaltest::run_program(
            args, https() ? std::vector<std::string>{"CURL_CA_BUNDLE=" + tls_pair().cert}
                          : std::vector<std::string>{});
        // run_program reports an end by signal as a negative exit code, which is passed in its own
        // first argument.
        const auto outcome = evalclient::score_upload_outcome(r.exit_code < 0, r.exit_code,
                                                              r.output, evaltest::read_file(error));
        EXPECT_EQ(outcome.end, c.end) << c.user << ": " << outcome.why;
        EXPECT_NE(outcome.why.find(c.why), std::string::npos) << outcome.why;
    }
    // Of the three "alice" cases only the first reached the store, so the file holds exactly one
    // record.
    EXPECT_EQ(evaltest::read_file(data / "scores" / "alice.txt"), record);
}

TEST_P(EvalServer, ScoreBodiesOfAnotherFormAreRefused) {
    const std::string url = server->base() + "/mzhub/uploadscore/";
    for (const std::string body :
         {"score=x", "username=alice", "username=../x&score=y", "username=a/b&score=y"}) {
        const auto [reply, code] = curl_reply({"-X", "POST", "-d", body, url});
        EXPECT_EQ(code, 400) << body << ": " << reply;
        EXPECT_NE(reply, "1");
    }
    // A multipart body with the right fields is refused as well: the score upload takes only the
    // URL-encoded form.
    EXPECT_EQ(curl_reply({"-F", "username=alice", "-F", "score=x", url}).second, 400);
    EXPECT_TRUE(fs::is_empty(data / "scores"));
}

TEST_P(EvalServer, UnknownPathsSayWhatIsServed) {
    const auto [body, code] = curl_reply({server->base() + "/mzhub/uploads/"});
    EXPECT_EQ(code, 404);
    // The 404 text lists the paths that are served, so a mistyped one can be corrected.
    EXPECT_NE(body.find("/mzhub/uploadscore/"), std::string::npos) << body;
}

INSTANTIATE_TEST_SUITE_P(Schemes, EvalServer, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "https" : "http"; });

// Exit code 2 marks a command line that cannot be used, 1 a failure while starting, 0 the help
// text.
TEST(EvalServerProgram, ExplainsCommandLineErrors) {
    evaltest::TempDir tmp;
    const std::string program = evaltest::evalserver_program();
    const std::string data = (tmp.path() / "data").string();
    const struct {
        std::vector<std::string> args;
        int code;
        const char* says;
    } cases[] = {
        {{program}, 2, "usage: evalserver"},
        {{program, "--port", "http", data}, 2, "--port takes a number"},
        {{program, "--cert", tls_pair().cert, data}, 2, "--cert and --key go together"},
        {{program, "--cert", tls_pair().cert, "--key", tls_pair().cert, "--port", "0", data},
         1,
         "cannot use the certificate"},
        {{program, "--cert", "/nonexistent.pem", "--key", tls_pair().key, data}, 1, "cannot read"},
        {{program, "--help"}, 0, "usage: evalserver"},
    };
    for (const auto& c : cases) {
        const RunResult r = evaltest::run_program(c.args);
        EXPECT_EQ(r.exit_code, c.code) << c.args.back() << ": " << r.output;
        EXPECT_NE(r.output.find(c.says), std::string::npos) << r.output;
    }
}

TEST(EvalServerProgram, ATakenPortIsReported) {
    evaltest::TempDir tmp;
    // The first server holds its port; the second is told to use that same port and must refuse it
    // by number.
    evaltest::ServerProcess first(tmp.path() / "one");
    const RunResult r =
        evaltest::run_program({evaltest::evalserver_program(), "--port",
                               std::to_string(first.port()), (tmp.path() / "two").string()});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_NE(r.output.find("cannot listen on 127.0.0.1 port " + std::to_string(first.port())),
              std::string::npos)
        << r.output;
    EXPECT_EQ(first.stop(), 0);
}

}  // namespace
