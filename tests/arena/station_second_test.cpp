// Two real stations on one machine: a second one on the simulator port of a running station
// does not start and names the first; one on another port starts; once the first has ended
// (killed: its lock file stays), its port is free again.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <unistd.h>

#include <csignal>
#include <memory>
#include <vector>

#include "dds_domain.h"

namespace {

QString source(const QString& p) { return qEnvironmentVariable("ARENA_SOURCE_DIR") + "/" + p; }

int free_port() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

class SecondStation : public testing::Test {
protected:
    static void SetUpTestSuite() { testsupport::test_domain(); }

    void TearDown() override {
        for (auto& s : stations) {
            if (s->state() != QProcess::NotRunning) {
                s->kill();
                s->waitForFinished(10000);
            }
        }
    }

    // A project folder with the settings and the pictures.
    QString project(const QString& name) {
        const QString folder = dir.filePath(name);
        QDir().mkpath(folder + "/statics");
        QFile::copy(source("config.ini"), folder + "/config.ini");
        for (const QString& png : QDir(source("statics")).entryList({"*.png"}))
            QFile::copy(source("statics/" + png), folder + "/statics/" + png);
        return QFileInfo(folder).canonicalFilePath();
    }

    // The station (its probe build, which prints its information boxes) in `folder`, with
    // the simulator at `port`.
    QProcess& start(const QString& folder, int port) {
        stations.push_back(std::make_unique<QProcess>());
        QProcess& p = *stations.back();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("PATH", source("platform/testbin") + ":/usr/bin:/bin");
        env.insert("TMPDIR", dir.path());  // the lock files of this test only
        env.insert("GAZEBO_MASTER_URI", QString("http://localhost:%1").arg(port));
        env.insert("PROBE_SCRIPT", "ready");
        env.insert("TESTBIN_ROOT", QString::number(qint64(getpid())));
        env.insert("TESTBIN_LOG", dir.filePath("testbin.log"));
        p.setProcessEnvironment(env);
        p.setWorkingDirectory(folder);
        p.start(qEnvironmentVariable("ARENA_BIN_DIR") + "/station_probe", {"alice"});
        EXPECT_TRUE(p.waitForStarted(10000));
        return p;
    }

    // Waits for READY on standard output; false when the station ends first.
    static bool ready(QProcess& p, QByteArray& out) {
        for (int i = 0; i < 1200; ++i) {
            p.waitForReadyRead(50);
            out += p.readAllStandardOutput();
            if (out.contains("READY")) return true;
            if (p.state() == QProcess::NotRunning) return false;
        }
        return false;
    }

    QTemporaryDir dir;
    std::vector<std::unique_ptr<QProcess>> stations;
};

TEST_F(SecondStation, OnTheSamePortRefusesAndNamesTheFirst) {
    const QString one = project("one");
    const QString two = project("two");
    const int port = free_port();
    QProcess& first = start(one, port);
    QByteArray out;
    ASSERT_TRUE(ready(first, out))
        << out.toStdString() << first.readAllStandardError().toStdString();

    QProcess& second = start(two, port);
    ASSERT_TRUE(second.waitForFinished(60000));
    EXPECT_EQ(second.exitCode(), 1);
    const QString said = QString::fromUtf8(second.readAllStandardOutput());
    const QString err = QString::fromUtf8(second.readAllStandardError());
    EXPECT_FALSE(said.contains("READY")) << said.toStdString();
    const QString expected = QString(
                                 "INFO 启动失败|Another station (process %1, project folder %2) "
                                 "runs on the simulator port %3")
                                 .arg(first.processId())
                                 .arg(one)
                                 .arg(port);
    EXPECT_TRUE(said.contains(expected)) << said.toStdString();
    EXPECT_TRUE(err.contains("start-up refused")) << err.toStdString();
    EXPECT_EQ(first.state(), QProcess::Running);

    // Another port: no conflict.
    QProcess& third = start(two, free_port());
    QByteArray third_out;
    EXPECT_TRUE(ready(third, third_out)) << third_out.toStdString();

    // The first one killed: its lock file is left, its lock is not.
    ASSERT_EQ(::kill(pid_t(first.processId()), SIGKILL), 0);
    ASSERT_TRUE(first.waitForFinished(30000));
    EXPECT_TRUE(QFile::exists(dir.filePath(QString("arena-simulator-%1.lock").arg(port))));
    QProcess& again = start(two, port);
    QByteArray again_out;
    EXPECT_TRUE(ready(again, again_out)) << again_out.toStdString();

    for (QProcess* p : {&third, &again}) {
        ::kill(pid_t(p->processId()), SIGTERM);
        EXPECT_TRUE(p->waitForFinished(60000));
        EXPECT_EQ(p->exitCode(), 0);
    }
}

}  // namespace
