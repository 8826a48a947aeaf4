// The score upload: curl's arguments, the failure texts, and the queue of records to send.
#include <gtest/gtest.h>

#include <cerrno>
#include <deque>
#include <stdexcept>
#include <string>
#include <vector>

#include "evalclient/score_outbox.h"
#include "evalclient/score_queue.h"
#include "evalclient/score_upload.h"

namespace {

// The expected vector passes each field through --data-urlencode, so the '&', '=' and '+' in the
// user name reach curl as they are and curl does the encoding. The --write-out format appends a
// newline, the redirect URL, another newline and the status code after the body;
// score_upload_reply reads these back from the end of the output.
TEST(ScoreUpload, FieldsGoOutUrlEncodedWithinTheTimeLimits) {
    // The record holds newlines, a colon, parentheses and brackets, and it must appear unchanged
    // after "score=".
    const std::string record = "line one\nline: two (0, 1) [1.0]\n";
    const auto args =
        evalclient::score_upload_arguments("https://eval.example:8443", "a&b=c+d", record);
    EXPECT_EQ(args, (std::vector<std::string>{
                        "-X", "POST", "--silent", "--show-error", "--fail-with-body",
                        "--connect-timeout", "15", "--max-time", "30", "--data-urlencode",
                        "username=a&b=c+d", "--data-urlencode", "score=" + record, "--write-out",
                        "\n%{redirect_url}\n%{http_code}",
                        "https://eval.example:8443/mzhub/uploadscore/"}));
    // The total limit may not exceed the --max-time value of 30 that is passed to curl.
    EXPECT_LE(evalclient::score_upload_total_seconds, 30);
    // Schemes compare without regard to case.
    for (const char* base : {"HTTP://127.0.0.1:8000", "Https://eval.example", "hTTp://h"})
        EXPECT_EQ(evalclient::score_upload_arguments(base, "a", "r").back(),
                  std::string(base) + "/mzhub/uploadscore/");
}

// Each base is rejected for one of these reasons: it is empty, it starts with '-' (curl would read
// it as an option), its scheme is not http or https, it lacks "://", or it has a leading space.
// score_upload_arguments must throw invalid_argument for each of them instead of building
// arguments.
TEST(ScoreUpload, RefusesAnAddressThatCurlWouldTakeForAnOption) {
    for (const char* base : {"", "-o/tmp/x", "--config=/tmp/c", "ftp://host", "file:///etc",
                             "eval.example", " https://eval.example", "http:/h", "httpx://h"})
        EXPECT_THROW(evalclient::score_upload_arguments(base, "alice", "r"), std::invalid_argument)
            << base;
}

// How the text is built. A crash gives a fixed phrase, and a blank stderr gives a phrase with the
// exit code; otherwise it is stderr trimmed at both ends. A non-blank reply adds "；服务器回答：" and its
// first line, trimmed at the start. The line is cut only at '\n', so a '\r' stays, and it is held
// to 200 bytes.
TEST(ScoreUpload, FailureSaysWhatCurlAndTheServerSaid) {
    // Worked cuts at 200 bytes. 199 'a' followed by a three-byte sequence would need bytes 199 to
    // 201, so the whole sequence is dropped and 199 bytes remain. 198 'a' followed by two two-byte
    // sequences keeps the first one in bytes 198 and 199 and drops the second.
    const std::string long_line(300, 'a');
    const struct {
        bool crashed;
        int exit_code;
        std::string error, reply, why;
    } cases[] = {
        {true, 0, "curl: (6) x", "", "curl 异常结束"},
        {false, 7, "", "", "curl 以退出码 7 结束"},
        {false, 7, " \n\t", "\r\n", "curl 以退出码 7 结束"},
        {false, 22, "  curl: (22) The requested URL returned error: 500\n", "",
         "curl: (22) The requested URL returned error: 500"},
        {false, 22, "e", "\n  no such user\nsecond line\n", "e；服务器回答：no such user"},
        {false, 22, "e", "bad\r\nnext", "e；服务器回答：bad\r"},
        {false, 22, "e", long_line + "\n", "e；服务器回答：" + long_line.substr(0, 200)},
        // Cut before a character that byte 200 would split, never inside it.
        {false, 22, "e", long_line.substr(0, 199) + "\xE4\xB8\xAD.",
         "e；服务器回答：" + long_line.substr(0, 199)},
        {false, 22, "e", long_line.substr(0, 198) + "\xC3\xA9\xC3\xA9",
         "e；服务器回答：" + long_line.substr(0, 198) + "\xC3\xA9"},
        {true, 0, "", "refused", "curl 异常结束；服务器回答：refused"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(evalclient::score_upload_failure(c.crashed, c.exit_code, c.error, c.reply), c.why)
            << c.error << " | " << c.reply;
    // The start failure wraps the system's error text and asks for curl to be installed. It is
    // separate from score_upload_failure because curl never ran.
    EXPECT_EQ(evalclient::score_upload_start_failure("No such file or directory"),
              "无法启动 curl（No such file or directory）：请安装 curl");
}

TEST(ScoreUpload, TheStatusLineFollowsTheReply) {
    const struct {
        std::string output, body;
        int status;
        std::string redirect;
    } cases[] = {
        {"1\n\n200", "1", 200, ""},
        {"no such user\nsecond line\n\n400", "no such user\nsecond line", 400, ""},
        {"moved\nhttps://new.example/mzhub/uploadscore/\n301", "moved", 301,
         "https://new.example/mzhub/uploadscore/"},
        {"\n\n000", "", 0, ""},
        {"", "", 0, ""},
        {"1", "1", 0, ""},                // no status line
        {"1\n200", "1\n200", 0, ""},      // no redirection line
        {"a\n\n20x", "a\n\n20x", 0, ""},  // not a status
        {"a\n\n2000", "a\n\n2000", 0, ""},
    };
    for (const auto& c : cases) {
        const evalclient::UploadReply reply = evalclient::score_upload_reply(c.output);
        EXPECT_EQ(reply.body, c.body) << c.output;
        EXPECT_EQ(reply.status, c.status) << c.output;
        EXPECT_EQ(reply.redirect, c.redirect) << c.output;
    }
}

// The table shows four ends. Sent: curl exits 0 with 200, 204 or no status line. Refused: 400,
// 409, 413 or 422, even when curl then timed out with exit 28. Setup: redirects (which are not
// followed) and 401, 403, 404, 405, 407, 410, 415 and 451. Failed, which may pass later: 408, 425,
// 429, 5xx, no status at all, a crash, and a 200 whose transfer timed out.
TEST(ScoreUpload, OnlyAnAnswerAboutTheRecordSetsItAside) {
    using End = evalclient::UploadEnd;
    const struct {
        bool crashed;
        int exit_code;
        std::string output;
        End end;
    } cases[] = {
        {false, 0, "1\n\n200", End::sent},
        {false, 0, "\n\n204", End::sent},
        {false, 0, "1", End::sent},  // no status line: as curl said
        // The record itself: the same record would be refused again.
        {false, 22, "bad score\n\n400", End::refused},
        {false, 22, "\n\n409", End::refused},
        {false, 22, "\n\n413", End::refused},
        {false, 22, "\n\n422", End::refused},
        {false, 28, "\n\n400", End::refused},  // the answer came, then the time ran out
        // The address, the route or the login: every record would get the same.
        {false, 0, "\nhttps://new.example/\n301", End::setup},  // not followed
        {false, 0, "\n\n302", End::setup},
        {false, 0, "\n\n308", End::setup},
        {false, 22, "\n\n401", End::setup},
        {false, 22, "login first\n\n403", End::setup},
        {false, 22, "no such endpoint\n\n404", End::setup},
        {false, 22, "\n\n405", End::setup},
        {false, 22, "\n\n407", End::setup},
        {false, 22, "\n\n410", End::setup},
        {false, 22, "\n\n415", End::setup},
        {false, 22, "\n\n451", End::setup},
        // May pass.
        {false, 22, "\n\n408", End::failed},  // the server's own time-out
        {false, 22, "\n\n425", End::failed},
        {false, 22, "\n\n429", End::failed},  // too many requests: later
        {false, 22, "\n\n500", End::failed},
        {false, 22, "busy\n\n503", End::failed},
        {false, 22, "\n\n599", End::failed},
        {false, 7, "\n\n000", End::failed},   // no connection
        {false, 28, "\n\n000", End::failed},  // no answer in time
        {false, 52, "\n\n000", End::failed},  // empty reply
        {false, 28, "\n\n200", End::failed},  // taken? the reply was cut off: sent again
        {true, 0, "\n\n400", End::failed},    // curl crashed
        {false, 22, "", End::failed},
    };
    for (const auto& c : cases) {
        // The same stderr is passed for every case, so each row checks only how the outcome ended.
        const auto outcome =
            evalclient::score_upload_outcome(c.crashed, c.exit_code, c.output, "curl: (x) e\n");
        EXPECT_EQ(outcome.end, c.end) << c.exit_code << " " << c.output;
        // why must be empty exactly when the record counts as sent, and must say something in
        // every other case.
        EXPECT_EQ(outcome.why.empty(), c.end == End::sent) << c.output;
    }
    // For the refused 400, the text starts with "HTTP 400" rather than curl's stderr, then adds
    // the first reply line with its leading spaces trimmed.
    EXPECT_EQ(evalclient::score_upload_outcome(false, 22, "  bad score\nmore\n\n400", "e").why,
              "HTTP 400；服务器回答：bad score");
    // A redirect keeps its status and target in the outcome so the notice can show where it
    // points. why is only "HTTP 301" because the body is empty.
    const auto moved = evalclient::score_upload_outcome(false, 0, "\nhttps://n.example/x\n301", "");
    EXPECT_EQ(moved.why, "HTTP 301");
    EXPECT_EQ(moved.status, 301);
    EXPECT_EQ(moved.redirect, "https://n.example/x");
    // For a 503 that may pass later, the text starts with curl's stderr without its trailing
    // newline, then adds the reply's first line.
    EXPECT_EQ(evalclient::score_upload_outcome(false, 22, "busy\n\n503", "curl: (22) 503\n").why,
              "curl: (22) 503；服务器回答：busy");
}

// score_upload_notice_text receives the record, its outcome, the URL and where the record is kept,
// plus the waiting count (3) and the retry interval (60 s). Every notice names the record by its
// first line and the URL, and states the count and the interval. The rest depends on the status,
// the curl exit code and the RecordPlace.
TEST(ScoreUpload, NoticesSayWhatToCheckAndHowManyWait) {
    using End = evalclient::UploadEnd;
    const std::string record = "Thu Dec 17 05:15:30 2026  Id:375\n~~~~~~~~~~record~~~~~~~~~~\n";
    const std::string url = "http://127.0.0.1:8000/wrong/mzhub/uploadscore/";
    // RecordPlace's flag says whether the record reached score.txt. Its string names the
    // unsent-records file and is empty when the record was not written there. The four
    // combinations below yield four different storage sentences.
    const evalclient::RecordPlace both{true, "score_unsent.txt"};
    const auto notice = [&](End end, int status, const std::string& why,
                            const std::string& redirect = {}, int curl_exit = 0,
                            const evalclient::RecordPlace& place = {true, "score_unsent.txt"}) {
        // The outcome is built as end, why, status, redirect and curl exit code, in that order.
        return evalclient::score_upload_notice_text(
            {record, {end, why, status, redirect, curl_exit}, url, place}, 3, 60);
    };
    // Each names the record, the address and what came back, and keeps the count.
    const struct {
        std::string text;
        std::vector<std::string> parts;
    } cases[] = {
        {notice(End::setup, 404, "HTTP 404；服务器回答：unknown path"),
         {"HTTP 404；服务器回答：unknown path", "没有成绩上传接口", "base_server",
          "文件 > 重载配置"}},
        {notice(End::setup, 405, "HTTP 405"), {"HTTP 405", "没有成绩上传接口"}},
        {notice(End::setup, 301, "HTTP 301", "https://new.example/mzhub/uploadscore/"),
         {"已被转到别处（https://new.example/mzhub/uploadscore/）", "不跟随"}},
        {notice(End::setup, 401, "HTTP 401"), {"要求登录或拒绝访问", "登录页"}},
        {notice(End::setup, 403, "HTTP 403"), {"要求登录或拒绝访问"}},
        {notice(End::setup, 0, "评测服务器地址“ftp://h”不以 https:// 或 http:// 开头"),
         {"ftp://h", "[system]"}},
        {notice(End::failed, 0, "curl: (7) Failed to connect", {}, 7),
         {"：无法连接评测服务器（详细信息：curl: (7) Failed to connect）。",
          "确认评测服务器正在运行"}},
        // Where the record is kept meanwhile, truly.
        {notice(End::failed, 0, "x", {}, 7, both),
         {"记录已保存在 score.txt 和 score_unsent.txt 中，没有被丢弃"}},
        {notice(End::failed, 0, "x", {}, 7, {true, ""}),
         {"记录已保存在 score.txt 中，但没有写入未上传记录文件", "下次启动不会自动补传"}},
        {notice(End::failed, 0, "x", {}, 7, {false, "o.txt"}),
         {"记录保存在 o.txt 中，还没有写入 score.txt"}},
        {notice(End::failed, 0, "x", {}, 7, {false, ""}),
         {"既不在 score.txt 中，也不在未上传记录文件中，只在工作站的内存里"}},
    };
    for (const auto& c : cases) {
        for (const std::string& part :
             std::vector<std::string>{"成绩记录“Thu Dec 17 05:15:30 2026  Id:375”未能上传到 " + url,
                                      "现有 3 条成绩记录等待上传", "每 60 秒"})
            EXPECT_NE(c.text.find(part), std::string::npos) << c.text << "\n--- " << part;
        for (const std::string& part : c.parts)
            EXPECT_NE(c.text.find(part), std::string::npos) << c.text << "\n--- " << part;
    }
    // Advice to check that the server is running belongs only to failures to connect, not to a 404
    // that reached the server. A record kept only in memory must not be called not discarded.
    EXPECT_EQ(notice(End::setup, 404, "x").find("确认评测服务器正在运行"), std::string::npos);
    EXPECT_EQ(notice(End::failed, 0, "x", {}, 7, {false, ""}).find("没有被丢弃"),
              std::string::npos);
    // The recovery text counts sent and refused records separately, and mentions refusals only
    // when there are some.
    EXPECT_EQ(evalclient::score_upload_recovered_text(4, 0, url),
              "之前等待的成绩记录已不再等待：4 条已补传到 " + url + "。");
    EXPECT_EQ(evalclient::score_upload_recovered_text(1, 2, url),
              "之前等待的成绩记录已不再等待：1 条已补传到 " + url +
                  "，2 条被服务器拒收（见“成绩被服务器拒收”）。");
    // The close: a count and the first few of each kind; a record kept nowhere else whole.
    std::vector<evalclient::ScoreEntry> many;
    // Eight records wait in the outbox. The close text gives the total 8, lists the first five by
    // their first line, and sums up the other 8 − 5 = 3.
    for (int i = 0; i < 8; ++i) many.push_back({"run " + std::to_string(i) + "\nline\n", "alice"});
    const evalclient::ScoreEntry lost{"Thu Dec 17 05:15:30 2026  Id:9\nTouch       :0\nend\n",
                                      "bob"};
    evalclient::UnsentAtClose unsent;
    for (const auto& e : many) unsent.in_outbox.push_back(&e);
    EXPECT_EQ(
        evalclient::score_upload_unsent_text(unsent, "score_unsent.txt", ""),
        "8 条成绩记录在工作站关闭前未上传。\n8 条已保存在 score_unsent.txt 中，下次启动时先上传："
        "\n  run 0\n  run 1\n  run 2\n  run 3\n  run 4\n  ……另有 3 条");
    // One record is only in score.txt and is named by its first line. The other was written
    // nowhere, so it is printed whole with its user name so that it can still be copied out. The
    // outbox error is shown in parentheses.
    unsent = {};
    unsent.only_in_score_file.push_back(&many[0]);
    unsent.nowhere.push_back(&lost);
    const std::string neither = evalclient::score_upload_unsent_text(unsent, "o.txt", "磁盘已满");
    for (const std::string& part :
         {std::string("2 条成绩记录"), std::string("1 条只保存在 score.txt 中"),
          std::string("（磁盘已满）"), std::string("既没有写入 score.txt"),
          "用户名“bob”的成绩记录全文 -----\n" + lost.record})
        EXPECT_NE(neither.find(part), std::string::npos) << neither << "\n--- " << part;
    // The record in score.txt contributes only its first line, not its body.
    EXPECT_EQ(neither.find("run 0\nline"), std::string::npos);  // only the name of one in score.txt

    // The per-user counts are summed (2 + 1 = 3) and each user is listed. A non-zero second
    // argument reports records that were set aside.
    EXPECT_EQ(evalclient::score_leftovers_text({{"alice", 2}, {"bob", 1}}, 0, url),
              "上次运行留下的成绩记录已处理完：3 条已补传到 " + url +
                  "（用户“alice” 2 条，用户“bob” 1 条）。");
    EXPECT_NE(evalclient::score_leftovers_text({}, 1, url).find("1 条被搁置"), std::string::npos);
}

// Two failures are the same reason by how they ended, the status, curl's exit code and the
// address, not by their words; the window's line gives the count and the latest words.
TEST(ScoreUpload, ReasonsAreTheSameByTheirCauseNotTheirWords) {
    const std::string at = "http://h:1/mzhub/uploadscore/";
    // Troubles are built from a simulated curl run, so their outcomes come from the same
    // classifier used for real uploads.
    const auto curl = [&](int exit, const std::string& output, const std::string& error,
                          const std::string& address) {
        return evalclient::ScoreTrouble{
            "r", evalclient::score_upload_outcome(false, exit, output, error), address, {}};
    };
    // A time-out is exit 28 with no output. The milliseconds appear only in curl's words.
    const auto timeout = [&](const char* ms, const std::string& address) {
        return curl(28, "",
                    std::string("curl: (28) Operation timed out after ") + ms +
                        " milliseconds with 0 bytes received",
                    address);
    };
    // A status reply is the body, an empty redirect line and the code, with curl exiting 22.
    const auto status = [&](int code, const std::string& body) {
        return curl(22, body + "\n\n" + std::to_string(code),
                    "curl: (22) The requested URL returned error: " + std::to_string(code), at);
    };
    const evalclient::ScoreTrouble crashed{
        "r", evalclient::score_upload_outcome(true, 0, "", ""), at, {}};
    const struct {
        const char* what;
        evalclient::ScoreTrouble a, b;
        bool same;
    } cases[] = {
        {"time-outs of other lengths", timeout("2001", at), timeout("2000", at), true},
        {"time-outs elsewhere", timeout("2001", at), timeout("2001", "http://g/"), false},
        {"a time-out and no connection", timeout("2001", at),
         curl(7, "", "curl: (7) Failed to connect to h port 1: Connection refused", at), false},
        {"one status, other replies", status(503, "busy"), status(503, "overloaded"), true},
        {"two statuses", status(503, "busy"), status(501, "busy"), false},
        {"a status and a time-out", status(503, "busy"), timeout("2001", at), false},
        {"a crash and a time-out", crashed, timeout("2001", at), false},
        {"two login pages", status(401, "x"), status(401, "y"), true},
        {"a login page and a missing route", status(401, "x"), status(404, "x"), false},
    };
    // same_reason is checked in both orders, so it must be symmetric. Time-outs that differ only
    // in milliseconds match, while the same time-out at another address does not.
    for (const auto& c : cases) {
        EXPECT_EQ(evalclient::same_reason(c.a, c.b), c.same) << c.what;
        EXPECT_EQ(evalclient::same_reason(c.b, c.a), c.same) << c.what;
    }
    // The window's line: the count and the reason in Chinese; curl's words are the detail.
    const struct {
        evalclient::ScoreTrouble trouble;
        std::string line;
    } lines[] = {
        {status(501, "not here"), "3 条成绩记录等待上传：服务器回答 HTTP 状态 501"},
        {timeout("2001", at), "3 条成绩记录等待上传：等待评测服务器超时"},
        {curl(7, "", "curl: (7) Failed to connect", at),
         "3 条成绩记录等待上传：无法连接评测服务器"},
        {curl(6, "", "curl: (6) Could not resolve host: h", at),
         "3 条成绩记录等待上传：找不到评测服务器的主机名"},
        {curl(60, "", "curl: (60) SSL certificate problem", at),
         "3 条成绩记录等待上传：与评测服务器的加密连接（TLS）失败"},
        {curl(52, "", "curl: (52) Empty reply from server", at),
         "3 条成绩记录等待上传：评测服务器没有回答就断开了连接"},
        {crashed, "3 条成绩记录等待上传：curl 异常结束"},
        {curl(99, "", "curl: (99) odd", at), "3 条成绩记录等待上传：上传失败（curl 退出码 99）"},
    };
    // The waiting line gives the count and a short reason. A status shows its code, and the curl
    // exits 28, 7, 6, 60 and 52 each have their own phrase. A crash has its phrase, and any other
    // exit shows a generic text with the number.
    for (const auto& l : lines) EXPECT_EQ(evalclient::score_waiting_text(l.trouble, 3), l.line);
    // The count text alone is the waiting line without a reason.
    EXPECT_EQ(evalclient::score_waiting_count_text(3), "3 条成绩记录等待上传");
}

TEST(ScoreUpload, TheSchemeThatDoesNotFitIsSaid) {
    using End = evalclient::UploadEnd;
    const std::string record = "Thu Dec 17 05:15:30 2026  Id:375\n";
    const auto notice = [&](const std::string& address, const std::string& why) {
        return evalclient::score_upload_notice_text(
            {record, {End::failed, why, 0, {}}, address, {}}, 1, 60);
    };
    const std::string tls =
        notice("https://127.0.0.1:8000/mzhub/uploadscore/",
               "curl: (35) OpenSSL/3.0.19: error:0A00010B:SSL routines::wrong version number");
    EXPECT_NE(tls.find("以普通 HTTP（不加密）应答"), std::string::npos) << tls;
    EXPECT_NE(tls.find("https:// 改为 http://"), std::string::npos) << tls;
    EXPECT_EQ(tls.find("确认评测服务器正在运行"), std::string::npos) << tls;
    const std::string plain =
        notice("HTTP://h:1/mzhub/uploadscore/", "curl: (1) Received HTTP/0.9 when not allowed");
    EXPECT_NE(plain.find("http:// 改为 https://"), std::string::npos) << plain;
    EXPECT_NE(notice("http://h:1/mzhub/uploadscore/", "curl: (52) Empty reply from server")
                  .find("若评测服务器使用 HTTPS"),
              std::string::npos);
    // A wrong version number over plain HTTP is no scheme fault.
    EXPECT_EQ(notice("http://h:1/x", "wrong version number").find("改为"), std::string::npos);
}

// score_entry_problem is empty for an entry that can go. Otherwise its text contains "无法按原样上传"
// with the 1-based byte position and the fault. Newlines in the record are allowed, but NUL, tab,
// CR and DEL are not. '&' and '=' in the user name are fine because they are URL-encoded. Example:
// in "line\r\n" the '\r' is byte 5. The user name is built with an explicit length of 8 so the NUL
// survives, and the text shows it as \x00.
TEST(ScoreUpload, WhatCannotBeSentAsItIsIsSaid) {
    const struct {
        evalclient::ScoreEntry entry;
        std::string part;  // of the problem; empty: it can go
    } cases[] = {
        {{"Thu\nTouch       :0\n", "alice"}, ""},
        {{"x\n", "名字 a&b=c"}, ""},
        {{"x\n", std::string("bob\0evil", 8)}, "用户名“bob\\x00evil”的第 4 字节是控制字符 0x00"},
        {{"x\n", "a\tb"}, "控制字符 0x09"},
        {{"x\n", "a\x7f"}, "控制字符 0x7F"},
        {{std::string("ok\0cut\n", 7), "alice"}, "记录的第 3 字节是控制字符 0x00"},
        {{"line\r\n", "alice"}, "记录的第 5 字节是控制字符 0x0D"},
        {{"\xff\xfe\n", "alice"}, "记录的第 1 字节起不是 UTF-8 文本"},
        {{"x\n", "\xc3"}, "不是 UTF-8 文本"},
    };
    for (const auto& c : cases) {
        const std::string problem = evalclient::score_entry_problem(c.entry);
        if (c.part.empty()) {
            EXPECT_EQ(problem, "") << c.entry.username;
        } else {
            EXPECT_NE(problem.find(c.part), std::string::npos) << problem << "\n--- " << c.part;
            EXPECT_NE(problem.find("无法按原样上传"), std::string::npos) << problem;
        }
    }
}

// score_record_run parses a first line of a date, two spaces, "Id:" and a non-empty id. "Id:" on a
// later line does not count. When there is no run, the refusal text falls back to the quoted first
// line.
TEST(ScoreUpload, RefusalTextsNameTheRun) {
    const std::string record = "Thu Dec 17 05:15:30 2026  Id:375\n~~~~~~~~~~record~~~~~~~~~~\n";
    EXPECT_EQ(evalclient::score_record_name("one line"), "one line");
    const auto run = evalclient::score_record_run(record);
    ASSERT_TRUE(run);
    EXPECT_EQ(run->id, "375");
    EXPECT_EQ(run->date, "Thu Dec 17 05:15:30 2026");
    EXPECT_EQ(evalclient::score_record_run("Thu Dec 17 05:15:30 2026  Id:0\n")->id, "0");
    EXPECT_FALSE(evalclient::score_record_run("no id here\nId:5\n"));
    EXPECT_FALSE(evalclient::score_record_run("Thu Dec 17 05:15:30 2026  Id:\n"));
    EXPECT_EQ(evalclient::score_upload_refusal_text({record, "HTTP 400", "", ""}),
              "评测服务器拒收了运行 Id:375（Thu Dec 17 05:15:30 2026）的成绩记录：HTTP 400。"
              "该记录已搁置，仍保存在 score.txt 中；其后的记录照常上传。");
    EXPECT_EQ(evalclient::score_upload_refusal_text({"odd\n", "x", "", ""}),
              "评测服务器拒收了“odd”的成绩记录：x。该记录已搁置，仍保存在 score.txt 中；其后的"
              "记录照常上传。");

    // Each SetAside holds the record, the reason, the user name and a note on where it is stored
    // when that place is not score.txt.
    std::vector<evalclient::ScoreQueue::SetAside> set_aside;
    for (int i = 0; i < 12; ++i)
        set_aside.push_back({"Thu Dec 17 05:15:30 2026  Id:" + std::to_string(i) + "\n",
                             "why " + std::to_string(i), "alice", ""});
    // Two entries list every run. The twelve given to all below show only the last ten, Id:2
    // through Id:11, and refer the earlier 2 to standard error.
    const std::string two =
        evalclient::score_refusal_notice_text({set_aside.begin(), set_aside.begin() + 2});
    EXPECT_EQ(two,
              "评测服务器拒收了 2 条成绩记录。每条都已搁置，仍保存在 score.txt 中；其后的记录照常"
              "上传。\n"
              "\n运行 Id:0（Thu Dec 17 05:15:30 2026）：why 0"
              "\n运行 Id:1（Thu Dec 17 05:15:30 2026）：why 1"
              "\n\n服务器的回答说明了原因。应当计分的记录须经其他途径交给比赛组织方：请把 "
              "score.txt 交给他们。");
    const std::string all = evalclient::score_refusal_notice_text(set_aside);
    // A refused user name: every record under it will be refused, and what to do.
    const evalclient::ScoreQueue::SetAside by_name{
        record, "HTTP 400；服务器回答：invalid user name: it holds a \"/\"", "a/b", ""};
    for (const std::string& text : {evalclient::score_upload_refusal_text(by_name),
                                    evalclient::score_refusal_notice_text({by_name})}) {
        EXPECT_NE(text.find("以这个用户名上传的成绩记录都会被拒收"), std::string::npos) << text;
        // The station has no log-in: the name is the one it was started with.
        EXPECT_EQ(text.find("登录工作站"), std::string::npos) << text;
        EXPECT_NE(text.find("重新启动它（bash tools/start.sh 用户名，或 build/bin/arena 用户名"),
                  std::string::npos)
            << text;
        EXPECT_EQ(text.find("照常上传"), std::string::npos) << text;
    }
    // A record kept elsewhere than score.txt: the notice names that place.
    const std::string elsewhere = evalclient::score_refusal_notice_text(
        {{record, "HTTP 422", "alice", "score.txt 无法写入，记录保存在 o.txt 中"}});
    EXPECT_NE(elsewhere.find("（score.txt 无法写入，记录保存在 o.txt 中）"), std::string::npos)
        << elsewhere;
    EXPECT_EQ(elsewhere.find("仍保存在 score.txt 中"), std::string::npos) << elsewhere;
    EXPECT_NE(all.find("拒收了 12 条成绩记录"), std::string::npos);
    EXPECT_NE(all.find("（更早的 2 条见标准错误输出）\n运行 Id:2（"), std::string::npos);
    EXPECT_EQ(all.find("运行 Id:1（"), std::string::npos);
    EXPECT_NE(all.find("运行 Id:11（Thu Dec 17 05:15:30 2026）：why 11\n\n"), std::string::npos);
}

}  // namespace

namespace {

// Every record here goes under the same user, so only the record text varies.
evalclient::ScoreEntry entry(const char* record) { return {record, "alice"}; }

// ScoreQueue hands out one record at a time. next returns the head only when nothing is in flight
// and the head is not waiting. failed keeps the head and makes it wait for a push or a retry. sent
// drops the head, and refused moves it to set_aside.
TEST(ScoreQueue, SendsInOrderAndKeepsAFailedRecordAtTheHead) {
    evalclient::ScoreQueue q;
    // An empty queue has nothing to hand out.
    EXPECT_EQ(q.next(), nullptr);
    q.push(entry("a"));
    q.push({"b", "bob"});
    ASSERT_NE(q.next(), nullptr);
    EXPECT_EQ(q.next(), nullptr);  // one at a time
    q.failed();
    EXPECT_TRUE(q.waiting());
    EXPECT_EQ(q.next(), nullptr);  // waits: no asking over and over
    q.push(entry("c"));
    const evalclient::ScoreEntry* head = q.next();
    ASSERT_NE(head, nullptr);
    EXPECT_EQ(head->record, "a");  // the failed one first
    // A push made while "a" is in flight is remembered, so when this attempt fails, "a" is
    // released again at once.
    q.push(entry("d"));            // comes while "a" is in flight
    q.failed();
    head = q.next();  // so "a" is tried again at once
    ASSERT_NE(head, nullptr);
    EXPECT_EQ(head->record, "a");
    q.sent();
    std::vector<evalclient::ScoreEntry> sent;
    while (const evalclient::ScoreEntry* r = q.next()) {
        sent.push_back(*r);
        q.sent();
    }
    // Records leave in push order, and each keeps its own user name.
    EXPECT_EQ(sent, (std::vector<evalclient::ScoreEntry>{
                        {"b", "bob"}, {"c", "alice"}, {"d", "alice"}}));  // each under its user
    EXPECT_TRUE(q.empty());

    // A retry without a new record: the timer, a reload, the close.
    q.push(entry("e"));
    q.next();
    q.failed();
    // retry releases a waiting head without a new record.
    q.retry();
    EXPECT_FALSE(q.waiting());
    ASSERT_NE(q.next(), nullptr);
    // A retry asked for during flight releases the head after the next failure, but only once. The
    // failure after that waits again.
    q.retry();  // asked for while in flight: again at once should it fail
    q.failed();
    ASSERT_NE(q.next(), nullptr);
    q.failed();
    EXPECT_EQ(q.next(), nullptr);  // but only once
    q.retry();
    ASSERT_NE(q.next(), nullptr);
    q.sent();
    EXPECT_FALSE(q.waiting());
    // sent and refused throw logic_error when no record is in flight.
    EXPECT_THROW(q.sent(), std::logic_error);  // nothing in flight
    EXPECT_THROW(q.refused("x"), std::logic_error);
    EXPECT_TRUE(q.set_aside().empty());
}

// Unlike failed, refused sets the head aside and releases the next record at once.
TEST(ScoreQueue, ARecordRefusedForGoodIsSetAsideAndTheNextGoesAtOnce) {
    evalclient::ScoreQueue q;
    for (const char* r : {"a", "b", "c", "d"}) q.push(entry(r));
    std::vector<std::string> sent;
    q.next();
    q.refused("400 a");  // the head: "b" goes at once
    bool c_failed = false;
    for (const evalclient::ScoreEntry* r = q.next(); r; r = q.next()) {
        if (r->record == "c" && !c_failed) {
            c_failed = true;
            // "c" stays at the head and waits until "e" is pushed, then goes before "e".
            q.failed();  // may pass: "c" waits at the head for the next record
            EXPECT_EQ(q.next(), nullptr);
            q.push(entry("e"));
            continue;
        }
        if (r->record == "d") {
            q.refused("422 d");
            continue;
        }
        sent.push_back(r->record);
        q.sent();
    }
    EXPECT_EQ(sent, (std::vector<std::string>{"b", "c", "e"}));
    EXPECT_TRUE(q.empty());
    ASSERT_EQ(q.set_aside().size(), 2u);
    EXPECT_EQ(q.set_aside()[0].record, "a");
    EXPECT_EQ(q.set_aside()[0].why, "400 a");
    EXPECT_EQ(q.set_aside()[1].record, "d");

    // A refusal after a failure that waits: the one after it goes all the same.
    q.push(entry("f"));
    q.next();
    q.failed();
    q.push(entry("g"));
    ASSERT_EQ(q.next()->record, "f");
    q.refused("400 f");
    ASSERT_NE(q.next(), nullptr);
    // "f" has left the queue for set_aside, so "g" is now its first record.
    EXPECT_EQ(q.records().front().record, "g");
}

}  // namespace

// The boxes of a save say where the records truly are: the outbox, score.txt alone, or
// nowhere but the station's memory; and what to do for the cause.
TEST(ScoreUpload, SaveNoticesSayWhereTheRecordsTrulyAre) {
    // score_unsaved_text takes the unsaved count, how many of those reached the outbox file, its
    // name and the write problem. For example, (3, 1) says 1 is in o.txt and 3 − 1 = 2 are not.
    // score_outbox_write_failure_text picks advice by errno: ENOSPC suggests freeing space, and
    // EROFS suggests remounting read-write. score_unfiled_close_text is for closing with records
    // in neither file.
    const std::string problem = "无法写入 o.txt：磁盘已满或超出配额";
    const struct {
        std::string text;
        std::vector<std::string> parts, never;
    } cases[] = {
        {evalclient::score_unsaved_text(2, 2, "o.txt", ""),
         {"有 2 条成绩记录没有写入 score.txt", "它们已保存在 o.txt 中，没有丢失", "按“保存”"},
         {"内存"}},
        {evalclient::score_unsaved_text(1, 0, "o.txt", problem),
         {"它们也没有写入 o.txt（" + problem + "）", "只在工作站的内存里"},
         {"已保存在"}},
        {evalclient::score_unsaved_text(3, 1, "o.txt", problem),
         {"其中 1 条已保存在 o.txt 中；另外 2 条也没有写入它", "内存"},
         {}},
        {evalclient::score_outbox_write_failure_text(problem, ENOSPC, "o.txt", 1),
         {problem, "腾出磁盘空间", "1 条成绩记录只保存在 score.txt 中，没有写入 o.txt",
          "下次启动不会自动补传", "再试着写入"},
         {"也都在", "chattr"}},
        {evalclient::score_outbox_write_failure_text(problem, EROFS, "o.txt", 0),
         {"mount -o remount,rw"},
         {"只保存在", "chattr -i"}},
        {evalclient::score_unfiled_close_text(2, "o.txt", "score.txt：磁盘已满"),
         {"2 条成绩记录既没有写入 score.txt，也没有写入 o.txt", "score.txt：磁盘已满", "复制",
          "“重试”", "“仍然关闭”", "标准错误输出"},
         {}},
    };
    for (const auto& c : cases) {
        for (const std::string& part : c.parts)
            EXPECT_NE(c.text.find(part), std::string::npos) << c.text << "\n--- " << part;
        for (const std::string& part : c.never)
            EXPECT_EQ(c.text.find(part), std::string::npos) << c.text << "\n--- " << part;
    }
}
