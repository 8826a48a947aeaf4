#include <gtest/gtest.h>

#include <string>

#include "evalclient/archive_texts.h"

using namespace evalclient;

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

TEST(ArchiveTexts, OnlyPathsEndingInContestZipAreSent) {
    for (const char* good :
         {"contest.zip", "/home/a/contest.zip", "/home/a/oldcontest.zip", "/a b/比赛/contest.zip"})
        EXPECT_TRUE(archive_file_accepted(good)) << good;
    for (const char* bad : {"", "Contest.zip", "/home/a/contest.ZIP", "contest.zip/",
                            "contest.zip.bak", "contest", "ontest.zip"})
        EXPECT_FALSE(archive_file_accepted(bad)) << bad;
}
