// The score upload: curl's arguments, the failure texts, and the queue of records to send.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "evalclient/score_queue.h"
#include "evalclient/score_upload.h"

namespace {

TEST(ScoreUpload, FieldsGoOutUrlEncodedWithinTheTimeLimits) {
    const std::string record = "line one\nline: two (0, 1) [1.0]\n";
    const auto args =
        evalclient::score_upload_arguments("https://eval.example:8443", "a&b=c+d", record);
    EXPECT_EQ(args, (std::vector<std::string>{
                        "-X", "POST", "--silent", "--show-error", "--fail-with-body",
                        "--connect-timeout", "15", "--max-time", "30", "--data-urlencode",
                        "username=a&b=c+d", "--data-urlencode", "score=" + record, "--write-out",
                        "\n%{http_code}", "https://eval.example:8443/mzhub/uploadscore/"}));
    EXPECT_LE(evalclient::score_upload_total_seconds, 30);
    // Schemes compare without regard to case.
    for (const char* base : {"HTTP://127.0.0.1:8000", "Https://eval.example", "hTTp://h"})
        EXPECT_EQ(evalclient::score_upload_arguments(base, "a", "r").back(),
                  std::string(base) + "/mzhub/uploadscore/");
}

TEST(ScoreUpload, RefusesAnAddressThatCurlWouldTakeForAnOption) {
    for (const char* base : {"", "-o/tmp/x", "--config=/tmp/c", "ftp://host", "file:///etc",
                             "eval.example", " https://eval.example", "http:/h", "httpx://h"})
        EXPECT_THROW(evalclient::score_upload_arguments(base, "alice", "r"), std::invalid_argument)
            << base;
}

TEST(ScoreUpload, FailureSaysWhatCurlAndTheServerSaid) {
    const std::string long_line(300, 'a');
    const struct {
        bool crashed;
        int exit_code;
        std::string error, reply, why;
    } cases[] = {
        {true, 0, "curl: (6) x", "", "curl ended abnormally"},
        {false, 7, "", "", "curl ended with exit code 7"},
        {false, 7, " \n\t", "\r\n", "curl ended with exit code 7"},
        {false, 22, "  curl: (22) The requested URL returned error: 500\n", "",
         "curl: (22) The requested URL returned error: 500"},
        {false, 22, "e", "\n  no such user\nsecond line\n", "e; the server said: no such user"},
        {false, 22, "e", "bad\r\nnext", "e; the server said: bad\r"},
        {false, 22, "e", long_line + "\n", "e; the server said: " + long_line.substr(0, 200)},
        // Cut before a character that byte 200 would split, never inside it.
        {false, 22, "e", long_line.substr(0, 199) + "\xE4\xB8\xAD.",
         "e; the server said: " + long_line.substr(0, 199)},
        {false, 22, "e", long_line.substr(0, 198) + "\xC3\xA9\xC3\xA9",
         "e; the server said: " + long_line.substr(0, 198) + "\xC3\xA9"},
        {true, 0, "", "refused", "curl ended abnormally; the server said: refused"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(evalclient::score_upload_failure(c.crashed, c.exit_code, c.error, c.reply), c.why)
            << c.error << " | " << c.reply;
    EXPECT_EQ(evalclient::score_upload_start_failure("No such file or directory"),
              "cannot start curl (No such file or directory): install curl");
}

TEST(ScoreUpload, TheStatusLineFollowsTheReply) {
    const struct {
        std::string output, body;
        int status;
    } cases[] = {
        {"1\n200", "1", 200},
        {"no such user\nsecond line\n400", "no such user\nsecond line", 400},
        {"\n000", "", 0},
        {"", "", 0},
        {"1", "1", 0},            // no status line
        {"a\n20x", "a\n20x", 0},  // not a status
        {"a\n2000", "a\n2000", 0},
    };
    for (const auto& c : cases) {
        const evalclient::UploadReply reply = evalclient::score_upload_reply(c.output);
        EXPECT_EQ(reply.body, c.body) << c.output;
        EXPECT_EQ(reply.status, c.status) << c.output;
    }
}

TEST(ScoreUpload, OnlyAnAnswerThatWouldComeAgainRefusesForGood) {
    using End = evalclient::UploadEnd;
    const struct {
        bool crashed;
        int exit_code;
        std::string output;
        End end;
    } cases[] = {
        {false, 0, "1\n200", End::sent},
        {false, 0, "\n204", End::sent},
        {false, 0, "1", End::sent},  // no status line: as curl said
        {false, 22, "bad score\n400", End::refused},
        {false, 22, "\n401", End::refused},
        {false, 22, "\n403", End::refused},
        {false, 22, "no such endpoint\n404", End::refused},
        {false, 22, "\n413", End::refused},
        {false, 22, "\n422", End::refused},
        {false, 0, "\n301", End::refused},   // not followed: the same again next time
        {false, 28, "\n400", End::refused},  // the answer came, then the time ran out
        {false, 22, "\n408", End::failed},   // the server's own time-out
        {false, 22, "\n425", End::failed},
        {false, 22, "\n429", End::failed},  // too many requests: later
        {false, 22, "\n500", End::failed},
        {false, 22, "busy\n503", End::failed},
        {false, 22, "\n599", End::failed},
        {false, 7, "\n000", End::failed},   // no connection
        {false, 28, "\n000", End::failed},  // no answer in time
        {false, 52, "\n000", End::failed},  // empty reply
        {false, 28, "\n200", End::failed},  // taken? the reply was cut off: sent again
        {true, 0, "\n400", End::failed},    // curl crashed
        {false, 22, "", End::failed},
    };
    for (const auto& c : cases) {
        const auto outcome =
            evalclient::score_upload_outcome(c.crashed, c.exit_code, c.output, "curl: (x) e\n");
        EXPECT_EQ(outcome.end, c.end) << c.exit_code << " " << c.output;
        EXPECT_EQ(outcome.why.empty(), c.end == End::sent) << c.output;
    }
    EXPECT_EQ(evalclient::score_upload_outcome(false, 22, "  bad score\nmore\n400", "e").why,
              "the server answered with HTTP status 400; the server said: bad score");
    EXPECT_EQ(evalclient::score_upload_outcome(false, 22, "\n404", "e").why,
              "the server answered with HTTP status 404");
    EXPECT_EQ(evalclient::score_upload_outcome(false, 22, "busy\n503", "curl: (22) 503\n").why,
              "curl: (22) 503; the server said: busy");
}

TEST(ScoreUpload, FailureTextsNameTheRecordByItsFirstLine) {
    const std::string record = "2026-12-16 20:00:00\nrun 375\n";
    EXPECT_EQ(evalclient::score_record_name(record), "2026-12-16 20:00:00");
    EXPECT_EQ(evalclient::score_record_name("one line"), "one line");
    const std::string text = evalclient::score_upload_failure_text(record, "no answer", 2);
    EXPECT_EQ(text,
              "the score record \"2026-12-16 20:00:00\" was not sent: no answer. It is in "
              "score.txt; 2 record(s) wait and go out with the next record.");
    EXPECT_EQ(evalclient::score_upload_notice_text(text),
              text + "\n\nCheck base_server in config.ini and that the evaluation server runs.");
    EXPECT_EQ(evalclient::score_upload_unsent_text(record),
              "not sent before the station closed (it is in score.txt): 2026-12-16 20:00:00");
}

TEST(ScoreUpload, RefusalTextsNameTheRun) {
    const std::string record = "Thu Dec 17 05:15:30 2026  Id:375\n~~~~~~~~~~record~~~~~~~~~~\n";
    EXPECT_EQ(evalclient::score_record_run_id(record), "375");
    EXPECT_EQ(evalclient::score_record_run_id("Thu Dec 17 05:15:30 2026  Id:0\n"), "0");
    EXPECT_EQ(evalclient::score_record_run_id("no id here\nId:5\n"), "");
    EXPECT_EQ(evalclient::score_upload_refusal_text(record, "HTTP status 400"),
              "the evaluation server refused the score record of run 375 (Thu Dec 17 05:15:30 "
              "2026) for good: HTTP status 400. It is set aside and kept in score.txt; the "
              "records after it are still sent.");
    EXPECT_EQ(evalclient::score_upload_refusal_text("odd\n", "x"),
              "the evaluation server refused the score record of \"odd\" for good: x. It is set "
              "aside and kept in score.txt; the records after it are still sent.");

    std::vector<evalclient::ScoreQueue::SetAside> set_aside;
    for (int i = 0; i < 12; ++i)
        set_aside.push_back({"Thu Dec 17 05:15:30 2026  Id:" + std::to_string(i) + "\n",
                             "why " + std::to_string(i)});
    const std::string two =
        evalclient::score_refusal_notice_text({set_aside.begin(), set_aside.begin() + 2});
    EXPECT_EQ(two,
              "The evaluation server refused 2 score record(s) for good. Each is set aside and "
              "kept in score.txt; the records after it are still sent.\n"
              "\nrun 0 (Thu Dec 17 05:15:30 2026): why 0"
              "\nrun 1 (Thu Dec 17 05:15:30 2026): why 1"
              "\n\nWhat the server said tells why. A record that should count has to reach the "
              "contest's organisers another way: give them score.txt.");
    const std::string all = evalclient::score_refusal_notice_text(set_aside);
    EXPECT_NE(all.find("refused 12 score record(s)"), std::string::npos);
    EXPECT_NE(all.find("(2 earlier ones are on standard error)\nrun 2 "), std::string::npos);
    EXPECT_EQ(all.find("run 1 "), std::string::npos);
    EXPECT_NE(all.find("run 11 (Thu Dec 17 05:15:30 2026): why 11\n\n"), std::string::npos);
}

}  // namespace

namespace {

TEST(ScoreQueue, SendsInOrderAndKeepsAFailedRecordAtTheHead) {
    evalclient::ScoreQueue q;
    EXPECT_EQ(q.next(), nullptr);
    q.push("a");
    q.push("b");
    ASSERT_NE(q.next(), nullptr);
    EXPECT_EQ(q.next(), nullptr);  // one at a time
    q.failed();
    EXPECT_EQ(q.next(), nullptr);  // waits for the next record: no asking over and over
    q.push("c");
    const std::string* head = q.next();
    ASSERT_NE(head, nullptr);
    EXPECT_EQ(*head, "a");  // the failed one first
    q.push("d");            // comes while "a" is in flight
    q.failed();
    head = q.next();  // so "a" is tried again at once
    ASSERT_NE(head, nullptr);
    EXPECT_EQ(*head, "a");
    q.sent();
    std::vector<std::string> sent;
    while (const std::string* r = q.next()) {
        sent.push_back(*r);
        q.sent();
    }
    EXPECT_EQ(sent, (std::vector<std::string>{"b", "c", "d"}));
    EXPECT_TRUE(q.empty());

    q.push("e");
    q.next();
    q.failed();
    q.release();  // at the close
    ASSERT_NE(q.next(), nullptr);
    q.sent();
    EXPECT_THROW(q.sent(), std::logic_error);  // nothing in flight
    EXPECT_THROW(q.refused("x"), std::logic_error);
    EXPECT_TRUE(q.set_aside().empty());
}

TEST(ScoreQueue, ARecordRefusedForGoodIsSetAsideAndTheNextGoesAtOnce) {
    evalclient::ScoreQueue q;
    for (const char* r : {"a", "b", "c", "d"}) q.push(r);
    std::vector<std::string> sent;
    q.next();
    q.refused("400 a");  // the head: "b" goes at once
    bool c_failed = false;
    for (const std::string* r = q.next(); r; r = q.next()) {
        if (*r == "c" && !c_failed) {
            c_failed = true;
            q.failed();  // may pass: "c" waits at the head for the next record
            EXPECT_EQ(q.next(), nullptr);
            q.push("e");
            continue;
        }
        if (*r == "d") {
            q.refused("404 d");
            continue;
        }
        sent.push_back(*r);
        q.sent();
    }
    EXPECT_EQ(sent, (std::vector<std::string>{"b", "c", "e"}));
    EXPECT_TRUE(q.empty());
    ASSERT_EQ(q.set_aside().size(), 2u);
    EXPECT_EQ(q.set_aside()[0].record, "a");
    EXPECT_EQ(q.set_aside()[0].why, "400 a");
    EXPECT_EQ(q.set_aside()[1].record, "d");

    // A refusal after a failure that waits: the one after it goes all the same.
    q.push("f");
    q.next();
    q.failed();
    q.push("g");
    ASSERT_EQ(*q.next(), "f");
    q.refused("400 f");
    ASSERT_NE(q.next(), nullptr);
    EXPECT_EQ(q.records().front(), "g");
}

}  // namespace
