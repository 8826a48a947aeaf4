/*
 * Tests check three things. They check the exact text that score_record builds from a ScoreValues
 * and a Unix time. They check the curl argument list that score_upload_arguments builds to post
 * that text. They check the order in which ScoreQueue hands out records. Record text is compared
 * byte for byte, so any change to labels, padding or number format must be made in these strings
 * too. The queue is driven one record at a time: next, then sent or failed, and release at the
 * close.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <stdexcept>

#include "evalclient/score_queue.h"
#include "evalclient/score_record.h"
#include "evalclient/score_upload.h"

using evalclient::ScoreValues;

namespace {

class ScoreRecord : public ::testing::Test {
protected:
    void SetUp() override {
        // Setting TZ to UTC and calling tzset makes the header time line the same on every
        // machine.
        setenv("TZ", "UTC", 1);
        tzset();
    }
};

TEST_F(ScoreRecord, AfterAResetEverythingIsZero) {
    // A default ScoreValues prints zero times, an empty score list, and four point lines of (0, 1)
    // with value 0.
    EXPECT_EQ(evalclient::score_record(ScoreValues{}, 1772337600),
              "Sun Mar  1 04:00:00 2026  Id:0\n"
              "~~~~~~~~~~record~~~~~~~~~~\n"
              "TotalTime   :0.000s\n"
              "MazeTime    :0.000s\n"
              "RunTime     :0.000s\n"
              "CurrentScore:0.000s\n"
              "Touch       :0\n"
              "BestScore   :0.000s\n"
              "AllScores   :[]\n"
              "Score1(0, 1) :0\n"
              "Score2(0, 1) :0\n"
              "Score3(0, 1) :0\n"
              "Score4(0, 1) :0\n"
              "~~~~~~~~~~~end~~~~~~~~~~~\n");
}

TEST_F(ScoreRecord, ShowsTimesWithThreeDecimalsAndScoresInFull) {
    ScoreValues v;
    v.run_id = "1765862400";
    v.total_time = 75.0625;  // exactly halfway: rounds to even, as %.3f does
    // 12.3456 rounds up to 12.346, and 0.0004 below shows as 0.000.
    v.maze_time = 12.3456;
    v.run_time = 0.0004;
    v.current_score = 43.1;
    v.touch = 2;
    v.best_score = 12.5;
    // AllScores prints each double in shortest round-trip form, so 0.1 + 0.2 shows as
    // 0.30000000000000004 while 40.0 keeps its ".0".
    v.scores = {12.5, 40.0, 43.1, 1e-05, 1e+16, 0.1 + 0.2};
    v.points = {{{3, 4, 1}, {15, 15, 0}, {0, 1, 1}, {7, 8, 0}}};
    EXPECT_EQ(evalclient::score_record(v, 1765862400),
              "Tue Dec 16 05:20:00 2025  Id:1765862400\n"
              "~~~~~~~~~~record~~~~~~~~~~\n"
              "TotalTime   :75.062s\n"
              "MazeTime    :12.346s\n"
              "RunTime     :0.000s\n"
              "CurrentScore:43.100s\n"
              "Touch       :2\n"
              "BestScore   :12.500s\n"
              "AllScores   :[12.5, 40.0, 43.1, 1e-05, 1e+16, 0.30000000000000004]\n"
              "Score1(3, 4) :1\n"
              "Score2(15, 15) :0\n"
              "Score3(0, 1) :1\n"
              "Score4(7, 8) :0\n"
              "~~~~~~~~~~~end~~~~~~~~~~~\n");
}

TEST(ScoreUpload, FieldsGoOutUrlEncodedWithinTheTimeLimits) {
    const std::string record = "line one\nline: two (0, 1) [1.0]\n";
    // The username and record pass through unencoded, and curl's --data-urlencode encodes them;
    // the upload path is appended to the base.
    const auto args =
        evalclient::score_upload_arguments("https://eval.example:8443", "a&b=c+d", record);
    EXPECT_EQ(args, (std::vector<std::string>{
                        "-X", "POST", "--silent", "--show-error", "--fail-with-body",
                        "--connect-timeout", "15", "--max-time", "30", "--data-urlencode",
                        "username=a&b=c+d", "--data-urlencode", "score=" + record,
                        "https://eval.example:8443/mzhub/uploadscore/"}));
    // The total-time constant must stay within the --max-time value of 30.
    EXPECT_LE(evalclient::score_upload_total_seconds, 30);
    // Schemes compare without regard to case.
    for (const char* base : {"HTTP://127.0.0.1:8000", "Https://eval.example", "hTTp://h"})
        EXPECT_EQ(evalclient::score_upload_arguments(base, "a", "r").back(),
                  std::string(base) + "/mzhub/uploadscore/");
}

TEST(ScoreUpload, RefusesAnAddressThatCurlWouldTakeForAnOption) {
    // These are refused: empty input, a leading '-' (curl would read it as an option), non-HTTP
    // schemes, a leading space and a malformed "http:/".
    for (const char* base : {"", "-o/tmp/x", "--config=/tmp/c", "ftp://host", "file:///etc",
                             "eval.example", " https://eval.example", "http:/h", "httpx://h"})
        EXPECT_THROW(evalclient::score_upload_arguments(base, "alice", "r"), std::invalid_argument)
            << base;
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
    // After a failure, next stays null until a new push arrives.
    EXPECT_EQ(q.next(), nullptr);  // waits for the next record: no asking over and over
    q.push("c");
    const std::string* head = q.next();
    ASSERT_NE(head, nullptr);
    EXPECT_EQ(*head, "a");  // the failed one first
    // Because this push arrives while "a" is in flight, the failure below leaves the queue ready
    // to retry at once.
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
    // release makes the held failed record available again without a new push.
    ASSERT_NE(q.next(), nullptr);
    q.sent();
    EXPECT_THROW(q.sent(), std::logic_error);  // nothing in flight
}

}  // namespace
