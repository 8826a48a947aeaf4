// The texts that say how one of the station's programs ended.
#include <gtest/gtest.h>

#include "process_watch.h"

// The cases fix end_text's rules: a crash gives one sentence whatever the code and errors are, and
// a normal end adds at most the last three error lines after a colon, with trailing blank lines
// dropped.
TEST(ProcessEnd, TextSaysWhatEndedAndItsLastLines) {
    struct Case {
        const char* name;
        int code;
        QProcess::ExitStatus status;
        QByteArray errors;
        QString text;
    };
    // For example, "a\nb\nc\nd\n" keeps only b, c and d, while "\n\n" leaves no lines, so the text
    // ends at the status with no colon.
    const Case cases[] = {
        {"gzserver", 1, QProcess::NormalExit,
         "[Msg] Waiting\ngzserver: cannot listen at 127.0.0.1:11345\n\n",
         "gzserver ended with status 1:\n[Msg] Waiting\ngzserver: cannot listen at "
         "127.0.0.1:11345"},
        {"gazebo", 0, QProcess::CrashExit, "", "gazebo crashed or was killed"},
        {"contest.py", 127, QProcess::NormalExit, "a\nb\nc\nd\n",
         "contest.py ended with status 127:\nb\nc\nd"},
        {"debug.py", 0, QProcess::NormalExit, "\n\n", "debug.py ended with status 0"},
    };
    // The name is added to each failure so the failing case can be told apart.
    for (const Case& c : cases)
        EXPECT_EQ(station::end_text(c.name, c.code, c.status, c.errors), c.text) << c.name;
}
