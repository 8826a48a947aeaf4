/*
 * Checks the archive helpers that turn data into text. A reply body maps to a status or upload
 * message and to a download's "none" flag. An archive path is accepted or refused, and a failed or
 * refused call is put into words for the user. Each test runs a table of cases and prints the
 * failing input.
 */
#include <gtest/gtest.h>

#include <string>

#include "evalclient/archive_texts.h"

using namespace evalclient;

// Only a body of exactly "1" or "0" counts. A trailing newline, a leading space, an empty body,
// "10", an HTML error page, and "0" followed by a NUL all give the error text.
TEST(ArchiveTexts, RepliesAreComparedWholeAndExactly) {
    const struct {
        std::string body;
        std::string status;
        std::string upload;
        bool none;
    } cases[] = {
        {"1", archive_stored_text, upload_done_text, false},
        {"0", archive_none_text, upload_failed_text, true},
        {"1\n", archive_status_error_text, upload_failed_text, false},
        {"0\n", archive_status_error_text, upload_failed_text, false},
        {" 1", archive_status_error_text, upload_failed_text, false},
        {"", archive_status_error_text, upload_failed_text, false},
        {"10", archive_status_error_text, upload_failed_text, false},
        {"<html>502 Bad Gateway</html>", archive_status_error_text, upload_failed_text, false},
        {std::string("0\0", 2), archive_status_error_text, upload_failed_text, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(status_reply_text(c.body), c.status) << c.body;
        EXPECT_EQ(upload_reply_text(c.body), c.upload) << c.body;
        EXPECT_EQ(download_says_none(c.body), c.none) << c.body;
    }
}

// The check is on the exact, case-sensitive suffix "contest.zip": "oldcontest.zip" passes, while
// "ontest.zip", a trailing slash and ".bak" fail.
TEST(ArchiveTexts, OnlyPathsEndingInContestZipAreSent) {
    for (const char* good :
         {"contest.zip", "/home/a/contest.zip", "/home/a/oldcontest.zip", "/a b/比赛/contest.zip"})
        EXPECT_TRUE(archive_file_accepted(good)) << good;
    for (const char* bad : {"", "Contest.zip", "/home/a/contest.ZIP", "contest.zip/",
                            "contest.zip.bak", "contest", "ontest.zip"})
        EXPECT_FALSE(archive_file_accepted(bad)) << bad;
}

TEST(ArchiveTexts, CallProblemsSayWhatHappened) {
    // The reply is transferred only when there is no failure, and only failed replies carry an
    // error text.
    const auto reply = [](Failure failure, long status, const std::string& body) {
        Reply r;
        r.transferred = failure == Failure::none;
        r.failure = failure;
        r.status = status;
        r.body = body;
        r.error = failure == Failure::none ? "" : "http://h: why";
        return r;
    };
    // Refusals quote the body's first line, up to CR or LF. A 300-byte body is cut to 200 bytes
    // plus "...". When byte 200 falls inside the 3-byte character after 198 x's, the cut moves
    // back to 198 so that no character is split. A 302 with an empty body gets no bracket.
    const struct {
        Reply reply;
        std::string starts;  // "" = no problem: the body is read
    } cases[] = {
        {reply(Failure::none, 200, "1"), ""},
        {reply(Failure::none, 204, ""), ""},
        {reply(Failure::no_answer, 0, ""), "评测服务器没有回答（http://h: why）"},
        {reply(Failure::untrusted_certificate, 0, ""), "评测服务器的证书不受信任（http://h: why）"},
        {reply(Failure::local, 0, ""), "http://h: why。"},
        {reply(Failure::none, 400, "bad name\r\nmore"),
         "评测服务器拒绝了请求：HTTP 400（bad name）"},
        {reply(Failure::none, 302, ""), "评测服务器拒绝了请求：HTTP 302。"},
        {reply(Failure::none, 500, std::string(300, 'x')),
         "评测服务器拒绝了请求：HTTP 500（" + std::string(200, 'x') + "...）"},
        {reply(Failure::none, 500, std::string(198, 'x') + "\xE4\xB8\xAD" + std::string(9, 'x')),
         "评测服务器拒绝了请求：HTTP 500（" + std::string(198, 'x') + "...）"},
    };
    for (const auto& c : cases) {
        const std::string text = call_problem_text(c.reply);
        // An empty expectation means the body is read, so no problem text may appear. Otherwise
        // only the prefix is compared.
        if (c.starts.empty())
            EXPECT_EQ(text, "") << c.reply.status;
        else
            EXPECT_EQ(text.substr(0, c.starts.size()), c.starts) << text;
    }
}
