// rosdds_topic started by hand in the project folder, as the README gives it, hears the
// programs of a station that runs the stand-in simulator (they are on loopback DDS through the
// project's platform/cyclonedds-loopback.xml), with no CYCLONEDDS_URI of its own; started
// elsewhere it says which file it missed.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <sys/prctl.h>

#include <csignal>

#include "../support/test_env.h"
#include "dds_domain.h"

namespace {

QString bin(const QString& program) {
    return test_support::arena_qenv("ARENA_BIN_DIR") + "/" + program;
}

// A program of the build in `folder`, killed by its id when the test ends first.
class Program {
public:
    Program(const QStringList& args, const QString& folder, const QProcessEnvironment& env) {
        p_.setWorkingDirectory(folder);
        p_.setProcessEnvironment(env);
        p_.setChildProcessModifier([] { prctl(PR_SET_PDEATHSIG, SIGKILL); });
        p_.start(bin("rosdds_topic"), args);
    }
    ~Program() {
        if (p_.state() != QProcess::NotRunning) {
            p_.kill();
            p_.waitForFinished(10000);
        }
    }
    QProcess& process() { return p_; }
    QString err() { return err_ += QString::fromLocal8Bit(p_.readAllStandardError()); }

private:
    QProcess p_;
    QString err_;
};

// The environment of a shell on a machine without Gazebo: no DDS settings, no gzserver on PATH.
QProcessEnvironment by_hand() {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove("CYCLONEDDS_URI");
    env.remove("ROS_LOCALHOST_ONLY");
    env.insert("PATH", "/usr/bin:/bin");
    env.insert("ROS_DOMAIN_ID", QString::number(testsupport::test_domain()));
    return env;
}

const QStringList echo_odom{"echo", "--once", "--no-arr", "/odom", "nav_msgs/msg/Odometry"};

class StationDds : public ::testing::Test {
protected:
    void SetUp() override {
        if (!QStandardPaths::findExecutable("gzserver", {"/usr/bin", "/bin"}).isEmpty())
            GTEST_SKIP() << "a simulator is installed: the station runs it on Cyclone's defaults";
        ASSERT_TRUE(QFileInfo(bin("gzserver")).isExecutable()) << "the stand-in is not built";
    }
};

TEST_F(StationDds, ToolStartedByHandHearsTheStationsPrograms) {
    QTemporaryDir project;
    QDir().mkpath(project.filePath("platform"));
    const QString file = project.filePath("platform/cyclonedds-loopback.xml");
    ASSERT_TRUE(QFile::copy(
        test_support::arena_qenv("ARENA_SOURCE_DIR") + "/platform/cyclonedds-loopback.xml", file));
    // The station's programs: the setting that the station gives itself and what it starts.
    QProcessEnvironment station = by_hand();
    station.insert("CYCLONEDDS_URI", "file://" + file);
    Program odom({"pub", "-r", "10", "/odom", "nav_msgs/msg/Odometry",
                  "{header: {frame_id: odom}, pose: {pose: {position: {x: 0.09}}}}"},
                 project.path(), station);
    ASSERT_TRUE(odom.process().waitForStarted(10000));

    Program echo(echo_odom, project.path(), by_hand());
    ASSERT_TRUE(echo.process().waitForFinished(60000))
        << "the tool heard nothing of the station: " << echo.err().toStdString();
    EXPECT_EQ(echo.process().exitCode(), 0) << echo.err().toStdString();
    const QString out = QString::fromUtf8(echo.process().readAllStandardOutput());
    EXPECT_TRUE(out.contains("frame_id: odom")) << out.toStdString();
    EXPECT_TRUE(out.contains("x: 0.09")) << out.toStdString();
    EXPECT_TRUE(echo.err().isEmpty()) << echo.err().toStdString();
    EXPECT_EQ(odom.process().state(), QProcess::Running) << odom.err().toStdString();
}

TEST_F(StationDds, ToolOutsideAProjectFolderNamesTheMissingFile) {
    QTemporaryDir elsewhere;
    Program echo(echo_odom, elsewhere.path(), by_hand());
    ASSERT_TRUE(echo.process().waitForStarted(10000));
    const QString missing = elsewhere.path() + "/platform/cyclonedds-loopback.xml is missing";
    for (int i = 0; i < 200 && !echo.err().contains(missing); ++i)
        echo.process().waitForReadyRead(100);
    EXPECT_TRUE(echo.err().contains("rosdds_topic: DDS: " + missing)) << echo.err().toStdString();
    EXPECT_TRUE(echo.err().contains("start in the project folder or set CYCLONEDDS_URI"))
        << echo.err().toStdString();
}

}  // namespace
