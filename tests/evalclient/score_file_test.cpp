#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "evalclient/score_file.h"
#include "server_process.h"

TEST(ScoreFile, CreatesThenAppendsWithNothingBetween) {
    evaltest::TempDir dir;
    const std::string path = (dir.path() / "score.txt").string();
    evalclient::append_score_record(path, "first\n~end~\n");
    EXPECT_EQ(evaltest::read_file(path), "first\n~end~\n");

    evaltest::write_file(path, "kept, no line end");
    evalclient::append_score_record(path, "a\r\nb\n");
    evalclient::append_score_record(path, "c\n");
    EXPECT_EQ(evaltest::read_file(path), "kept, no line enda\r\nb\nc\n");
}

TEST(ScoreFile, SaysWhichFileCannotBeWritten) {
    evaltest::TempDir dir;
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
