// dds_domain_run: runs side by side get domains, simulator ports and station lock folders of
// their own; the claim and the folder are gone when the program has ended, and its end is
// passed on (status, or the signal that ended it, also one sent to the runner).
#include <QDir>
#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

#include <csignal>

#include "test_env.h"

namespace {

QString runner() { return test_support::arena_qenv("ARENA_BIN_DIR") + "/dds_domain_run"; }

// A program under dds_domain_run and what it said of its place.
struct Wrapped {
    std::unique_ptr<QProcess> process = std::make_unique<QProcess>();
    QStringList said;  // ROS_DOMAIN_ID, GAZEBO_MASTER_URI, ARENA_TEST_ONLY_LOCK_DIR
};

// Starts `script` under dds_domain_run; it first prints the three variables.
Wrapped start(const QString& script) {
    Wrapped run;
    run.process->start(runner(), {"sh", "-c",
                                  "echo \"$ROS_DOMAIN_ID $GAZEBO_MASTER_URI "
                                  "$ARENA_TEST_ONLY_LOCK_DIR\"; " +
                                      script});
    EXPECT_TRUE(run.process->waitForStarted(10000));
    EXPECT_TRUE(run.process->waitForReadyRead(30000));
    run.said = QString::fromUtf8(run.process->readLine()).trimmed().split(' ');
    return run;
}

}  // namespace

TEST(DdsDomainRun, RunsSideBySideAreApartAndLeaveNothing) {
    qputenv("GAZEBO_MASTER_URI", "http://localhost:11345");  // a user's own: not shared by tests
    Wrapped one = start("exec sleep 60");
    Wrapped two = start("exit 3");
    ASSERT_EQ(one.said.size(), 3);
    ASSERT_EQ(two.said.size(), 3);
    for (int i = 0; i < 3; ++i) EXPECT_NE(one.said[i], two.said[i]) << i;
    EXPECT_EQ(one.said[1], QString("http://localhost:%1").arg(23000 + one.said[0].toInt()));
    EXPECT_TRUE(QDir(one.said[2]).exists());
    const QString claim = QString("/tmp/arena-dds-domain-%1.lock").arg(one.said[0]);
    EXPECT_TRUE(QFile::exists(claim));

    ASSERT_TRUE(two.process->waitForFinished(30000));
    EXPECT_EQ(two.process->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(two.process->exitCode(), 3);
    EXPECT_FALSE(QDir(two.said[2]).exists());

    // A signal to the runner ends the program; the runner then ends by it.
    one.process->terminate();
    ASSERT_TRUE(one.process->waitForFinished(30000));
    EXPECT_EQ(one.process->exitStatus(), QProcess::CrashExit);
    EXPECT_FALSE(QDir(one.said[2]).exists());
    EXPECT_FALSE(QFile::exists(claim));
    qunsetenv("GAZEBO_MASTER_URI");
}
