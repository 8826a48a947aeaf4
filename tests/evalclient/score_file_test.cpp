/*
 * Exercises the score file writer and its error texts. append_score_record creates the file or
 * appends to it. When it cannot write, it throws an error that names the path and carries the
 * errno. file_advice_text and file_cause_text put each errno into words, and file_refusal reports
 * the errno a write would meet. The last test gets real refusals from a small disk: full,
 * read-only and immutable.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>
#include <utility>

#include "../support/small_disk.h"

#include "evalclient/score_file.h"
#include "server_process.h"

TEST(ScoreFile, CreatesThenAppendsWithNothingBetween) {
    evaltest::TempDir dir;
    const std::string path = (dir.path() / "score.txt").string();
    // A missing file is created with the record as its whole content.
    evalclient::append_score_record(path, "first\n~end~\n");
    EXPECT_EQ(evaltest::read_file(path), "first\n~end~\n");

    evaltest::write_file(path, "kept, no line end");
    // Bytes are appended exactly as given. No newline is added after text that lacks one, and a
    // CRLF stays a CRLF.
    evalclient::append_score_record(path, "a\r\nb\n");
    evalclient::append_score_record(path, "c\n");
    EXPECT_EQ(evaltest::read_file(path), "kept, no line enda\r\nb\nc\n");
}

TEST(ScoreFile, SaysWhichFileCannotBeWritten) {
    evaltest::TempDir dir;
    // The first path's folder does not exist, and the second path is a folder. Both must fail with
    // the path in the message.
    for (const std::string& path :
         {(dir.path() / "missing" / "score.txt").string(), dir.path().string()}) {
        try {
            evalclient::append_score_record(path, "x\n");
            FAIL() << "no error for " << path;
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find(path), std::string::npos) << e.what();
        }
    }
}

// Each cause gets its own advice: what helps for it, never what cannot.
TEST(ScoreFile, EachCauseGetsItsOwnAdvice) {
    const struct {
        int err;
        std::string wanted, never;
    } cases[] = {
        {EROFS, "mount -o remount,rw", "chattr -i"},
        {EROFS, "把项目文件夹复制到可写的磁盘上", "chmod u+w"},
        {EPERM, "chattr -i -a f.txt", "remount"},
        {EACCES, "chmod u+w f.txt", "chattr"},
        {ENOSPC, "腾出磁盘空间", "chattr"},
        {EDQUOT, "提高配额", "chmod"},
        {EISDIR, "把占着 f.txt 这个位置的文件夹改名或移走", "chattr"},
        {EIO, "dmesg", "chattr"},
    };
    for (const auto& c : cases) {
        const std::string advice = evalclient::file_advice_text(c.err, "f.txt");
        EXPECT_NE(advice.find(c.wanted), std::string::npos) << c.err << ": " << advice;
        EXPECT_EQ(advice.find(c.never), std::string::npos) << c.err << ": " << advice;
        EXPECT_NE(evalclient::file_cause_text(c.err).find(std::strerror(c.err)), std::string::npos);
    }
}

// What a real disk refuses is said with its cause and its advice: a full one, a read-only one,
// an immutable file.
TEST(ScoreFile, ARealDiskSaysWhyItRefuses) {
    test_support::SmallDisk disk;
    // A disk that cannot be set up skips the test with the reason given.
    if (!disk.ok()) GTEST_SKIP() << disk.why;
    const std::string score = disk.file("score.txt");
    // The disk is still writable, so no refusal is expected even before the file exists.
    EXPECT_EQ(evalclient::file_refusal(score), 0);
    // Returns the errno and message of a ScoreFileError, or {0, ""} when the append works.
    const auto refusal = [&](const std::string& record) -> std::pair<int, std::string> {
        try {
            evalclient::append_score_record(score, record);
        } catch (const evalclient::ScoreFileError& e) {
            return {e.error_number(), e.what()};
        }
        return {0, {}};
    };
    disk.fill();
    EXPECT_EQ(evalclient::file_refusal(score), ENOSPC);
    const auto full = refusal("a\n");
    EXPECT_EQ(full.first, ENOSPC);
    EXPECT_NE(full.second.find("磁盘已满"), std::string::npos) << full.second;
    EXPECT_NE(full.second.find("腾出磁盘空间"), std::string::npos) << full.second;
    disk.free();
    EXPECT_EQ(refusal("a\n").first, 0);
    ASSERT_TRUE(disk.read_only(true));
    EXPECT_EQ(evalclient::file_refusal(score), EROFS);
    // A file not yet created is refused the same way, since it would have to be made on the
    // read-only disk.
    EXPECT_EQ(evalclient::file_refusal(disk.file("new.txt")), EROFS);
    const auto read_only = refusal("b\n");
    EXPECT_EQ(read_only.first, EROFS);
    EXPECT_NE(read_only.second.find("mount -o remount,rw"), std::string::npos) << read_only.second;
    EXPECT_EQ(read_only.second.find("chattr -i"), std::string::npos) << read_only.second;
    ASSERT_TRUE(disk.read_only(false));
    // The failed read-only append left the file unchanged.
    EXPECT_EQ(evaltest::read_file(score), "a\n");
    // An immutable file, where this file system has them.
    const int fd = ::open(score.c_str(), O_RDONLY);
    int flags = 0;
    // This part runs only where the file system supports these flags. Elsewhere it passes without
    // checking.
    if (fd >= 0 && ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0) {
        // The other flags are kept, and only the immutable bit is added.
        const int on = flags | FS_IMMUTABLE_FL;
        if (::ioctl(fd, FS_IOC_SETFLAGS, &on) == 0) {
            EXPECT_EQ(evalclient::file_refusal(score), EPERM);
            EXPECT_NE(refusal("c\n").second.find("chattr -i -a " + score), std::string::npos);
            ::ioctl(fd, FS_IOC_SETFLAGS, &flags);
        }
    }
    if (fd >= 0) ::close(fd);
}
