// The station's hold on its simulator port (one station per port, stale locks free), the
// texts that say how one of its programs ended, and the watch that reads a program's errors.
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

#include "process_watch.h"
#include "station_lock.h"

namespace {

QByteArray read_file(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

}  // namespace

TEST(SimulatorLock, SecondClaimOfAPortNamesTheFirstHolder) {
    QTemporaryDir dir;
    auto first = std::make_unique<station::SimulatorLock>();
    ASSERT_FALSE(first->claim(11345, "/projects/one", dir.path()));
    EXPECT_EQ(read_file(station::lock_file(dir.path(), 11345)),
              QByteArray::number(qint64(getpid())) + "\n/projects/one\n");

    // flock holds per open file: a second claim in this process is refused as another's is.
    station::SimulatorLock second;
    const auto holder = second.claim(11345, "/projects/two", dir.path());
    ASSERT_TRUE(holder);
    EXPECT_EQ(holder->pid, qint64(getpid()));
    EXPECT_EQ(holder->project_folder, QString("/projects/one"));
    // Another port is free.
    EXPECT_FALSE(second.claim(11346, "/projects/two", dir.path()));

    // Once the holder lets go, the port is free again, whatever its file still says.
    first.reset();
    station::SimulatorLock third;
    EXPECT_FALSE(third.claim(11345, "/projects/three", dir.path()));
    EXPECT_EQ(read_file(station::lock_file(dir.path(), 11345)),
              QByteArray::number(qint64(getpid())) + "\n/projects/three\n");
}

TEST(SimulatorLock, StaleOrForeignFilesDoNotCount) {
    QTemporaryDir dir;
    // A file left by a station that has ended: longer than what is written now.
    {
        QFile stale(station::lock_file(dir.path(), 20000));
        ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
        stale.write("999999999\n/a/much/longer/project/folder/of/a/station/long/gone\n");
    }
    station::SimulatorLock lock;
    EXPECT_FALSE(lock.claim(20000, "/p", dir.path()));
    EXPECT_EQ(read_file(station::lock_file(dir.path(), 20000)),
              QByteArray::number(qint64(getpid())) + "\n/p\n");

    // A link placed where the lock file belongs is not followed (nor its target written).
    const QString target = dir.filePath("target");
    {
        QFile t(target);
        ASSERT_TRUE(t.open(QIODevice::WriteOnly));
        t.write("keep");
    }
    ASSERT_TRUE(QFile::link(target, station::lock_file(dir.path(), 20001)));
    station::SimulatorLock linked;
    EXPECT_THROW(linked.claim(20001, "/p", dir.path()), std::runtime_error);
    EXPECT_EQ(read_file(target), QByteArray("keep"));
}

TEST(SimulatorLock, RefusalNamesTheOtherStationAndWhatToDo) {
    const QString text =
        station::refusal_text("http://localhost:11345", 11345, {4242, "/home/alice/arena"});
    for (const char* part :
         {"process 4242", "project folder /home/alice/arena",
          "port 11345 (GAZEBO_MASTER_URI http://localhost:11345)", "Close that station first",
          "GAZEBO_MASTER_URI=http://localhost:11346"})
        EXPECT_TRUE(text.contains(part)) << part << "\n" << text.toStdString();
    // A holder that has not said who it is yet.
    EXPECT_TRUE(
        station::refusal_text("http://localhost:9", 9, {}).startsWith("Another station runs"));
}

// The port comes from GAZEBO_MASTER_URI as the simulator reads it; an address that it would
// refuse stops the station's start with the simulator's own message.
TEST(SimulatorLock, PortOfTheSimulatorsAddress) {
    QTemporaryDir dir;
    qputenv("TMPDIR", dir.path().toLocal8Bit());
    qputenv("GAZEBO_MASTER_URI", "http://localhost:23456/");
    station::SimulatorLock lock;
    EXPECT_FALSE(station::claim_simulator_port(lock));
    EXPECT_TRUE(QFile::exists(station::lock_file(dir.path(), 23456)));
    station::SimulatorLock other;
    const auto refused = station::claim_simulator_port(other);
    ASSERT_TRUE(refused);
    EXPECT_TRUE(refused->contains("port 23456 (GAZEBO_MASTER_URI http://localhost:23456/)"))
        << refused->toStdString();
    qputenv("GAZEBO_MASTER_URI", "ftp://x");
    const auto bad = station::claim_simulator_port(other);
    ASSERT_TRUE(bad);
    EXPECT_TRUE(bad->startsWith("GAZEBO_MASTER_URI=\"ftp://x\" does not use http"))
        << bad->toStdString();
    qunsetenv("GAZEBO_MASTER_URI");
    qunsetenv("TMPDIR");
}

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
