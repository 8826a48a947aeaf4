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
                        "username=a&b=c+d", "--data-urlencode", "score=" + record,
                        "https://eval.example:8443/mzhub/uploadscore/"}));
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
}

}  // namespace
