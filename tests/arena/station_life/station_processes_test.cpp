// The texts that say how one of the station's programs ended, and the watch that reads a
// program's errors.
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

#include "station_life/ends_with_station.h"
#include "station_life/process_watch.h"

namespace {

QByteArray read_file(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

}  // namespace

TEST(ProcessEnd, TextSaysWhatEndedHowAndItsOwnLastLines) {
    struct Case {
        const char* program;
        int code;
        QProcess::ExitStatus status;
        QByteArray errors;
        QString text;
    };
    const Case cases[] = {
        {"仿真器 gzserver", 1, QProcess::NormalExit,
         "[Msg] Waiting\ngzserver: cannot listen at 127.0.0.1:11345\n\n",
         "仿真器 gzserver 以状态 1 退出：\n[Msg] Waiting\ngzserver: cannot listen at "
         "127.0.0.1:11345"},
        // The signal of a crash is named; the toolkit's warnings are no reason.
        {"俯视相机 overheadcam_node", 9, QProcess::CrashExit,
         "QStandardPaths: XDG_RUNTIME_DIR not set, defaulting to '/tmp/runtime-u'\n"
         "qt.qpa.xcb: X server does not support XInput 2\n"
         "QObject::connect: No such signal\n"
         "This plugin does not support propagateSizeHints()\n",
         "俯视相机 overheadcam_node 被信号 9（SIGKILL）结束"},
        {"选手程序 contest.py", 15, QProcess::CrashExit,
         "QStandardPaths: x\ncontestant_mouse: explore: odometry stopped coming on /odom\n",
         "选手程序 contest.py 被信号 15（SIGTERM）结束：\ncontestant_mouse: explore: odometry "
         "stopped coming on /odom"},
        {"选手程序 contest.py", 127, QProcess::NormalExit, "a\nb\n  c  \nd\n",
         "选手程序 contest.py 以状态 127 退出：\nb\nc\nd"},
        // Status 0 without the station asking: a stop from outside, not a success.
        {"仿真器 gzserver", 0, QProcess::NormalExit, "\n\n",
         "仿真器 gzserver 结束了，但不是本站让它结束的（退出状态 0，可能是站外的程序结束了它）"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(station::end_text(c.program, c.code, c.status, c.errors), c.text) << c.program;
}

// A program that writes far more than a pipe holds to its error output while the GUI thread
// does not handle events (a blocking wait, the close) runs to its end; what it wrote reaches
// the station's error stream, and its own last lines the report.
TEST(ProcessWatch, ChattyProgramDoesNotWaitForTheGuiThread) {
    int argc = 1;
    char name[] = "test_station_processes";
    char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const QString done = dir.filePath("done");
    QProcess process;
    process.setStandardOutputFile(QProcess::nullDevice());
    auto* watch = new station::ProcessWatch(process, QStringLiteral("仿真器"));
    QStringList reports;
    QObject::connect(watch, &station::ProcessWatch::ended_unasked,
                     [&](int, QProcess::ExitStatus, const QString& why) { reports << why; });

    // The station's error stream, caught in a file meanwhile.
    const QString caught = dir.filePath("stderr");
    std::fflush(stderr);
    const int saved = ::dup(STDERR_FILENO);
    const int file = ::open(caught.toLocal8Bit().constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(file, 0);
    ::dup2(file, STDERR_FILENO);
    ::close(file);
    // About 1.4 MB: the pipe alone holds 64 KiB.
    process.start("sh", {"-c",
                         "yes '[Dbg] gzserver: step of the world, nothing to see' | head -n 25000 "
                         ">&2; echo 'gzserver: the world is gone' >&2; : > \"$0\"; exit 3",
                         done});
    const bool started = process.waitForStarted(30000);
    // No event is handled until the program has written everything.
    QDeadlineTimer deadline(60000);
    while (started && !QFile::exists(done) && !deadline.hasExpired()) QThread::msleep(20);
    const bool ran_to_its_end = QFile::exists(done);
    QDeadlineTimer reported(30000);
    while (reports.isEmpty() && !reported.hasExpired()) {
        QCoreApplication::processEvents();
        QThread::msleep(10);
    }
    std::fflush(stderr);
    ::dup2(saved, STDERR_FILENO);
    ::close(saved);

    ASSERT_TRUE(started);
    EXPECT_TRUE(ran_to_its_end);
    ASSERT_EQ(reports.size(), 1);
    EXPECT_EQ(reports[0],
              "仿真器 sh 以状态 3 退出：\n[Dbg] gzserver: step of the world, nothing to see\n"
              "[Dbg] gzserver: step of the world, nothing to see\ngzserver: the world is gone");
    const QByteArray passed_on = read_file(caught);
    EXPECT_EQ(passed_on.count("nothing to see\n"), 25000);
    EXPECT_TRUE(passed_on.endsWith("gzserver: the world is gone\n"));
}

// Every program that the station starts carries its mark, also one with an environment of its
// own (given after the set-up); the editor's environment does not.
TEST(StationMark, ReachesEveryProgramButTheEditor) {
    int argc = 1;
    char name[] = "test_station_processes";
    char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    const QString mark = QString::fromStdString(station::station_mark());
    EXPECT_EQ(qEnvironmentVariable("ARENA_STATION_MARK"), mark);
    EXPECT_TRUE(mark.startsWith(QString::number(QCoreApplication::applicationPid()) + "-"));
    EXPECT_FALSE(station::unmarked_environment().contains("ARENA_STATION_MARK"));

    const auto said = [](QProcess& process) {
        process.start("sh", {"-c", "echo \"$ARENA_STATION_MARK\""});
        return process.waitForFinished(30000) ? process.readAllStandardOutput().trimmed()
                                              : QByteArray("not ended");
    };
    QProcess inherits;
    station::end_with_station(inherits);
    EXPECT_EQ(said(inherits), mark.toUtf8());
    QProcess own;
    station::end_with_station(own);
    QProcessEnvironment env;
    env.insert("PATH", "/usr/bin:/bin");
    own.setProcessEnvironment(env);
    EXPECT_EQ(said(own), mark.toUtf8());
}
