// The launcher's stand-ins of platform/testbin: sudo checks the password and runs only
// stand-ins, tee writes only below its own root, the package tools log and answer.
#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include "../support/child_death.h"
#include "../support/test_env.h"

namespace {

struct Outcome {
    int status;
    QByteArray out;
    QByteArray err;
};

class StandIns : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        env_ = QProcessEnvironment::systemEnvironment();
        env_.insert("PATH", test_support::arena_qenv("ARENA_SOURCE_DIR") +
                                "/platform/testbin:" + env_.value("PATH"));
        env_.insert("TESTBIN_LOG", dir_.filePath("log"));
        env_.insert("TESTBIN_SUDO_PASSWORD", "right pw");
        env_.insert("TESTBIN_TEE_ROOT", dir_.filePath("machine"));
        // No credential cache unless a test inserts one, so a cached sudo never carries over.
        env_.remove("TESTBIN_SUDO_CACHE");
    }

    // Runs the stand-in by its full path: QProcess looks a bare name up on this process's
    // PATH, which would find the machine's own tool.
    Outcome run(const QString& name, const QStringList& arguments, const QByteArray& input = {},
                bool close_input = true) {
        // The environment is read from env_ on every call, so a test's env_.insert affects only
        // the runs that follow it.
        const QString program = testbin_ + "/" + name;
        if (!QFileInfo(program).isExecutable()) {
            ADD_FAILURE() << "no stand-in " << program.toStdString();
            return {-1, {}, {}};
        }
        QProcess process;
        test_support::die_with_test(process);
        process.setProcessEnvironment(env_);
        process.setWorkingDirectory(dir_.path());
        process.start(program, arguments);
        process.write(input);
        if (close_input) process.closeWriteChannel();
        // On timeout the test fails but still returns whatever output was read.
        EXPECT_TRUE(process.waitForFinished(30000));
        return {process.exitCode(), process.readAllStandardOutput(),
                process.readAllStandardError()};
    }

    QByteArray log() {
        QFile file(dir_.filePath("log"));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    const QString testbin_ = test_support::arena_qenv("ARENA_SOURCE_DIR") + "/platform/testbin";
    QTemporaryDir dir_;
    QProcessEnvironment env_;
};

TEST_F(StandIns, SudoRunsAStandInOnlyWithTheRightPassword) {
    // Wrong password, no input, no -S and -n without a cache all fail, and each attempt is still
    // logged.
    EXPECT_EQ(run("sudo", {"-S", "apt", "update"}, "wrong\n").status, 1);
    EXPECT_EQ(run("sudo", {"-S", "apt", "update"}, "").status, 1);
    EXPECT_EQ(run("sudo", {"apt", "update"}).status, 1);        // no -S: no terminal to ask
    EXPECT_EQ(run("sudo", {"-n", "apt", "update"}).status, 1);  // nothing cached
    EXPECT_EQ(log(),
              "sudo\t-S\tapt\tupdate\nsudo\t-S\tapt\tupdate\nsudo\tapt\tupdate\n"
              "sudo\t-n\tapt\tupdate\n");

    const Outcome passed = run("sudo", {"-S", "apt", "install", "x y", "-y"}, "right pw\nrest\n");
    EXPECT_EQ(passed.status, 0);
    EXPECT_TRUE(log().endsWith("sudo\t-S\tapt\tinstall\tx y\t-y\napt\tinstall\tx y\t-y\n"));
}

TEST_F(StandIns, SudoRefusesProgramsOfTheMachine) {
    const Outcome refused = run("sudo", {"-S", "touch", "made"}, "right pw\n");
    EXPECT_EQ(refused.status, 1);
    EXPECT_TRUE(refused.err.contains("refusing to run 'touch'"));
    EXPECT_FALSE(QFile::exists(dir_.filePath("made")));
}

TEST_F(StandIns, SudoCachesCredentialsUnlessToldNotTo) {
    env_.insert("TESTBIN_SUDO_CACHE", dir_.filePath("cache"));
    // Order matters here. -k with a command leaves no cache; -v creates one; -n then succeeds; -k
    // ignores the cache, so a wrong password fails; -K removes the cache, so -n fails again.
    EXPECT_EQ(run("sudo", {"-S", "-k", "true"}, "right pw\n").status, 0);
    EXPECT_FALSE(QFile::exists(dir_.filePath("cache")));  // -k with a command: not cached
    EXPECT_EQ(run("sudo", {"-S", "-v"}, "right pw\n").status, 0);
    EXPECT_TRUE(QFile::exists(dir_.filePath("cache")));
    EXPECT_EQ(run("sudo", {"-n", "true"}).status, 0);
    EXPECT_EQ(run("sudo", {"-S", "-k", "true"}, "wrong\n").status, 1);  // -k: cache ignored
    EXPECT_EQ(run("sudo", {"-K"}).status, 0);
    EXPECT_EQ(run("sudo", {"-n", "true"}).status, 1);
}

TEST_F(StandIns, TeeWritesBelowItsRootOnly) {
    // tee puts the absolute path under TESTBIN_TEE_ROOT and echoes its input to standard output.
    const Outcome copied = run("tee", {"/etc/apt/sources.list.d/ros2.list"}, "deb line\n");
    EXPECT_EQ(copied.status, 0);
    EXPECT_EQ(copied.out, "deb line\n");
    QFile written(dir_.filePath("machine/etc/apt/sources.list.d/ros2.list"));
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), "deb line\n");

    // Without a root, tee refuses and writes nothing, not even inside the test folder.
    env_.remove("TESTBIN_TEE_ROOT");
    EXPECT_EQ(run("tee", {dir_.filePath("direct")}, "x\n").status, 1);
    EXPECT_FALSE(QFile::exists(dir_.filePath("direct")));
}

TEST_F(StandIns, PackageToolsAnswerAsAsked) {
    EXPECT_EQ(run("dpkg", {"--print-architecture"}).out, "amd64\n");
    EXPECT_EQ(run("lsb_release", {"-cs"}).out, "jammy\n");
    EXPECT_TRUE(run("ros2", {"-h"}).out.startsWith("usage: ros2"));
    // The variable names follow the tool name in capitals, with '-' turned into '_'.
    env_.insert("TESTBIN_APT_GET_STDOUT", "done\n");
    env_.insert("TESTBIN_APT_GET_STDERR", "warn\n");
    env_.insert("TESTBIN_APT_GET_EXIT", "100");
    const Outcome apt_get = run("apt-get", {"install", "-y", "tab\there"});
    EXPECT_EQ(apt_get.status, 100);
    EXPECT_EQ(apt_get.out, "done\n");
    EXPECT_EQ(apt_get.err, "warn\n");
    // The tab inside the argument is logged as backslash-t, so tabs still separate fields.
    EXPECT_TRUE(log().endsWith("apt-get\tinstall\t-y\ttab\\there\n"));

    // Without TESTBIN_WGET_FILE, wget fails with status 4. With it, the fixture is copied to the
    // -O path.
    EXPECT_EQ(run("wget", {"https://x.example/m.py", "-O", dir_.filePath("m.py")}).status, 4);
    QFile fixture(dir_.filePath("fixture"));
    ASSERT_TRUE(fixture.open(QIODevice::WriteOnly));
    fixture.write("print(1)\n");
    fixture.close();
    env_.insert("TESTBIN_WGET_FILE", dir_.filePath("fixture"));
    EXPECT_EQ(run("wget", {"https://x.example/m.py", "-O", dir_.filePath("m.py")}).status, 0);
    QFile downloaded(dir_.filePath("m.py"));
    ASSERT_TRUE(downloaded.open(QIODevice::ReadOnly));
    EXPECT_EQ(downloaded.readAll(), "print(1)\n");
}

// The record of standard input tells what a step program got: nothing and end-of-file,
// or a line left by sudo and an input that stays open; a prompt reads its answer.
TEST_F(StandIns, StandardInputIsRecorded) {
    env_.insert("TESTBIN_STDIN_LOG", dir_.filePath("stdin"));
    env_.insert("TESTBIN_STDIN_WAIT", "1");
    EXPECT_EQ(run("apt", {"update"}).status, 0);
    EXPECT_EQ(run("pip", {"install"}, "pw\n", false).status, 0);
    env_.insert("TESTBIN_APT_PROMPT", "Continue? [Y/n] ");
    const Outcome asked = run("apt", {"install", "x"}, "y\n");
    EXPECT_EQ(asked.out, "Continue? [Y/n] ");
    QFile file(dir_.filePath("stdin"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Each record holds the call, eof or open, and the bytes received in hex; the field is empty
    // when nothing arrived.
    EXPECT_EQ(file.readAll(),
              "apt update\teof\t\npip install\topen\t70770a\napt install x\teof\t790a\n");
}

TEST_F(StandIns, SudoStallsOrRefusesAsAsked) {
    // This makes sudo act as if the user may not use it, even with the right password.
    env_.insert("TESTBIN_SUDO_SUDOER", "no");
    const Outcome refused = run("sudo", {"-S", "-k", "-p", "", "true"}, "right pw\n");
    EXPECT_EQ(refused.status, 1);
    EXPECT_TRUE(refused.err.contains("is not in the sudoers file")) << refused.err.constData();
    EXPECT_EQ(run("sudo", {"-S", "true"}, "wrong\n").err,
              "Sorry, try again.\nsudo: 1 incorrect password attempt\n");
    env_.insert("TESTBIN_SUDO_STALL", "0.2");
    // With a stall set, the run still succeeds once the delay has passed.
    EXPECT_EQ(run("sudo", {"-S", "true"}, "right pw\n").status, 0);  // sleep's status
}

}  // namespace
