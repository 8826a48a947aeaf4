// The station's hold on its simulator port (one station per port, stale locks free), and the
// texts that say how one of its programs ended.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <unistd.h>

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

TEST(ProcessEnd, TextSaysWhatEndedAndItsLastLines) {
    struct Case {
        const char* name;
        int code;
        QProcess::ExitStatus status;
        QByteArray errors;
        QString text;
    };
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
    for (const Case& c : cases)
        EXPECT_EQ(station::end_text(c.name, c.code, c.status, c.errors), c.text) << c.name;
}
