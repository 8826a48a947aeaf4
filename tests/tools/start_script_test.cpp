// tools/start.sh stopped by a signal: it passes the signal to the station and ends with the
// station's own status, however soon the station exits.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFile>
#include <QThread>

#include <csignal>

#include "script_sandbox.h"

namespace {

struct StopCase {
    const char* name;
    int signal;           // sent to the script
    const char* on_term;  // what the station does on SIGTERM
    int status;           // the script's expected exit status
};

const StopCase stop_cases[] = {
    {"TermStationEndsAtOnce", SIGTERM, "exit 0", 0},
    // The script is held still until the station has ended: it then finds the station gone.
    {"TermStationEndsBeforeTheScriptLooks", SIGTERM, "kill -STOP $PPID; exit 0", 0},
    {"IntStationEndsAtOnce", SIGINT, "exit 0", 0},
    {"TermStationTakesASecond", SIGTERM, "sleep 1; exit 0", 0},
    {"TermStationFails", SIGTERM, "exit 3", 3},
};

void PrintTo(const StopCase& c, std::ostream* out) { *out << c.name; }

class StartScriptStop : public testing::TestWithParam<StopCase> {};

TEST_P(StartScriptStop, EndsWithTheStationsStatus) {
    const StopCase& c = GetParam();
    // Twice: the station may end before or after the script looks again.
    for (int run = 0; run < 2; ++run) {
        ScriptSandbox box;
        box.write("project/tools/setup.sh", "exit 0\n");
        box.write("project/tools/build.sh", "exit 0\n");
        box.write("project/config.ini", "[base]\nbase_server = http://192.0.2.1:1\n");
        // The station: says it runs, then waits in a builtin, which a signal interrupts.
        box.write("project/build/bin/arena",
                  QByteArray("#!/usr/bin/env bash\ntrap '") + c.on_term +
                      "' TERM\ntrap 'touch \"$0.ended\"' EXIT\ntouch \"$0.ready\"\nwhile :; do "
                      "sleep 0.05 & wait $!; done\n");
        QFile::setPermissions(box.path("project/build/bin/arena"),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QProcess script;
        box.start(script, "start.sh", {"alice"});
        ASSERT_TRUE(script.waitForStarted(10000));
        QElapsedTimer clock;
        clock.start();
        while (!QFile::exists(box.path("project/build/bin/arena.ready")) && clock.elapsed() < 20000)
            QThread::msleep(10);
        ASSERT_TRUE(QFile::exists(box.path("project/build/bin/arena.ready")))
            << script.readAllStandardError().toStdString();
        ASSERT_EQ(::kill(pid_t(script.processId()), c.signal), 0);
        // A script that the station stopped goes on once the station is gone.
        clock.restart();
        while (!script.waitForFinished(20) && clock.elapsed() < 20000)
            if (QFile::exists(box.path("project/build/bin/arena.ended")))
                ::kill(pid_t(script.processId()), SIGCONT);
        ASSERT_EQ(script.state(), QProcess::NotRunning) << "run " << run;
        EXPECT_EQ(script.exitStatus(), QProcess::NormalExit) << "run " << run;
        EXPECT_EQ(script.exitCode(), c.status)
            << "run " << run << ": " << script.readAllStandardError().toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Signals, StartScriptStop, testing::ValuesIn(stop_cases),
                         [](const testing::TestParamInfo<StopCase>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
