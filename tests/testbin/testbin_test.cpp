// The stand-ins of platform/testbin: what they log and which processes they signal.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>
#include <memory>
#include "../support/child_death.h"
#include "../support/test_env.h"
#include "telemetry/sim_commands.h"

namespace {

QString testbin(const char* name) {
    return test_support::arena_qenv("ARENA_SOURCE_DIR") + "/platform/testbin/" + name;
}

// The kernel stores the arguments NUL-separated; the last NUL is dropped and the rest become
// spaces, so "python3\0debug.py\0" reads "python3 debug.py". An argument that holds spaces cannot
// be told apart from several, which is why the decoy below is matched as "bash -c sleep 300; true
// debug.py". Returns an empty string once the process is gone.
QString cmdline(qint64 pid) {
    QFile f(QStringLiteral("/proc/%1/cmdline").arg(pid));
    if (!f.open(QIODevice::ReadOnly)) return QString();
    QByteArray bytes = f.readAll();
    if (bytes.endsWith('\0')) bytes.chop(1);
    return QString::fromUtf8(bytes.replace('\0', ' '));
}

// The name field sits in parentheses and may itself hold spaces or ')', so parsing starts after
// the last ')': "123 (sleep) S 100 ..." leaves "S 100 ...", whose second field, 100, is the
// parent. Returns -1 when the process is gone, and 0 when the field is missing.
qint64 parent_of(qint64 pid) {
    QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!f.open(QIODevice::ReadOnly)) return -1;
    const QString stat = QString::fromUtf8(f.readAll());
    return stat.mid(stat.lastIndexOf(')') + 2).split(' ').value(1).toLongLong();
}

// Live descendants of `root` whose whole command line matches `pattern`.
QList<qint64> find(qint64 root, const QString& pattern) {
    // Anchored, so the pattern has to match the whole command line, not just a part of it.
    const QRegularExpression re(QRegularExpression::anchoredPattern(pattern));
    QList<qint64> found;
    // Entries that are not numbers, such as "sys", fail toLongLong and are skipped.
    for (const QString& entry : QDir("/proc").entryList(QDir::Dirs)) {
        bool ok = false;
        qint64 pid = entry.toLongLong(&ok);
        if (!ok || !re.match(cmdline(pid)).hasMatch()) continue;
        // Walks up the parent chain, starting with the process itself. The walk ends at pid 1, and
        // also at -1 or 0 when a process in the chain has already gone.
        for (qint64 p = pid; p > 1; p = parent_of(p)) {
            if (p == root) {
                found << pid;
                break;
            }
        }
    }
    return found;
}

// Waits until `count` processes matching `pattern` run below `root`.
bool wait_for(qint64 root, const QString& pattern, int count) {
    // At most 500 polls 20 ms apart, about 10 s. The count has to match exactly, so waiting for 0
    // confirms that every match has gone.
    for (int i = 0; i < 500; ++i) {
        if (find(root, pattern).size() == count) return true;
        QThread::msleep(20);
    }
    return false;
}

class Testbin : public testing::Test {
protected:
    // Every process started in the fixture runs in this folder, so "python3 debug.py" sleeps for
    // 300 s instead of ending at once.
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        QFile script(dir.filePath("debug.py"));
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        script.write("import time\ntime.sleep(300)\n");
    }
    void TearDown() override {
        for (auto& p : processes) {
            if (p->state() != QProcess::NotRunning) {
                ::kill(-p->processId(), SIGKILL);  // its own process group
                p->kill();
                p->waitForFinished(5000);
            }
        }
    }
    // Starts a command in a process group of its own, so that TearDown ends all of it.
    QProcess* start(const QString& program, const QStringList& args) {
        auto p = std::make_unique<QProcess>();
        p->setWorkingDirectory(dir.path());
        // setpgid(0, 0) makes the child the leader of a new group whose id is its pid, and
        // TearDown's kill(-pid) relies on that.
        test_support::die_with_test(*p, [] { ::setpgid(0, 0); });
        p->start(program, args);
        EXPECT_TRUE(p->waitForStarted());
        // The fixture owns the process, so the returned pointer stays valid until TearDown.
        processes.push_back(std::move(p));
        return processes.back().get();
    }
    int run(const char* tool, qint64 root, const QStringList& args) {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("TESTBIN_ROOT", QString::number(root));
        env.insert("TESTBIN_LOG", dir.filePath("log"));
        p.setProcessEnvironment(env);
        p.start(testbin(tool), args);
        EXPECT_TRUE(p.waitForFinished(30000));
        return p.exitCode();
    }
    QString log() const {
        QFile f(dir.filePath("log"));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }
    QTemporaryDir dir;
    std::vector<std::unique_ptr<QProcess>> processes;
};

TEST_F(Testbin, PkillSignalsOnlyMatchesBelowTheRoot) {
    // Under the root run the target and a decoy bash whose $0 is "debug.py": its command line ends
    // in debug.py but does not match the python3 pattern.
    QProcess* root = start("bash", {"-c",
                                    "python3 debug.py & bash -c 'sleep 300; true' debug.py "
                                    "& wait"});
    QProcess* outside = start("python3", {"debug.py"});
    // python3 may be a wrapper that runs the interpreter by its full path.
    const QString program = "([^ ]*/)?python3 debug\\.py";
    const QString decoy = "bash -c sleep 300; true debug\\.py";
    ASSERT_TRUE(wait_for(root->processId(), program, 1));
    ASSERT_TRUE(wait_for(root->processId(), decoy, 1));

    // The pattern allows a path before the name and a version suffix such as python3.11.
    EXPECT_EQ(
        run("pkill", root->processId(), {"-9", "-f", "^([^ ]*/)?python3(\\.[0-9]+)? debug\\.py$"}),
        0);
    EXPECT_TRUE(wait_for(root->processId(), program, 0));
    EXPECT_EQ(find(root->processId(), decoy).size(), 1);
    EXPECT_EQ(outside->state(), QProcess::Running);
    // With the target already gone, the exact pattern matches nothing and gives 1; the call is
    // still logged.
    EXPECT_EQ(run("pkill", root->processId(), {"-9", "-f", "^python3 debug\\.py$"}), 1);

    // The loose pattern takes the decoy too, but never the root itself.
    EXPECT_EQ(run("pkill", root->processId(), {"-9", "-f", "debug.py"}), 0);
    EXPECT_TRUE(wait_for(root->processId(), decoy, 0));
    EXPECT_EQ(root->state(), QProcess::Running);
    EXPECT_EQ(outside->state(), QProcess::Running);
    // Each call is one line: the tool's name and its arguments, separated by tabs. Backslashes in
    // the arguments are doubled, so the pattern's "\." shows as "\\.".
    EXPECT_EQ(log(),
              "pkill\t-9\t-f\t^([^ ]*/)?python3(\\\\.[0-9]+)? debug\\\\.py$\n"
              "pkill\t-9\t-f\t^python3 debug\\\\.py$\n"
              "pkill\t-9\t-f\tdebug.py\n");
}

TEST_F(Testbin, KillallSignalsOnlyNamedProcessesBelowTheRoot) {
    QProcess* root = start("bash", {"-c", "sleep 301 & sleep 302 & wait"});
    QProcess* outside = start("sleep", {"303"});
    ASSERT_TRUE(wait_for(root->processId(), "sleep 301", 1));
    ASSERT_TRUE(wait_for(root->processId(), "sleep 302", 1));
    EXPECT_EQ(run("killall", root->processId(), {"-9", "-w", "sleep"}), 0);
    EXPECT_TRUE(find(root->processId(), "sleep 301").isEmpty());
    EXPECT_TRUE(find(root->processId(), "sleep 302").isEmpty());
    EXPECT_EQ(outside->state(), QProcess::Running);
    // -q with no process of that name still gives exit code 1.
    EXPECT_EQ(run("killall", root->processId(), {"-q", "-9", "gzserver"}), 1);
    EXPECT_EQ(log(), "killall\t-9\t-w\tsleep\nkillall\t-q\t-9\tgzserver\n");
}

TEST_F(Testbin, NoRootNoSignal) {
    QProcess* victim = start("python3", {"debug.py"});
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove("TESTBIN_ROOT");
    p.setProcessEnvironment(env);
    p.start(testbin("pkill"), {"-9", "-f", "debug.py"});
    ASSERT_TRUE(p.waitForFinished(30000));
    EXPECT_EQ(p.exitCode(), 1);
    // false means the victim was still running after 300 ms.
    EXPECT_FALSE(victim->waitForFinished(300));
}

TEST_F(Testbin, CodeLogsArgumentsEscaped) {
    // A tab logs as \t, a newline as \n and a backslash as \\, while an empty argument leaves two
    // tabs side by side.
    EXPECT_EQ(run("code", 1, {"/a b/c\td", "", "x\ny\\z"}), 0);
    EXPECT_EQ(log(), "code\t/a b/c\\td\t\tx\\ny\\\\z\n");
}

// The clean-up's kill list, run against the stand-ins: the viewers end, by their path or their
// name, and the processes that only name them (an editor's command line, a tail of a log) go on.
TEST_F(Testbin, KillListEndsTheViewersAndNothingThatNamesThem) {
    ASSERT_TRUE(QDir(dir.path()).mkpath("bin"));
    for (const char* viewer : {"robotcam_node", "overheadcam_node"})
        ASSERT_TRUE(QFile::copy("/bin/sleep", dir.filePath(QString("bin/") + viewer)));
    QFile log_file(dir.filePath("overheadcam_node.log"));
    ASSERT_TRUE(log_file.open(QIODevice::WriteOnly));
    log_file.close();
    // Five children: a viewer started by its path, a viewer found through PATH, a sleep whose
    // argv[0] is robotcam_node.cpp, a tail of a log named after a viewer, and a bash with $0
    // "code" whose argument is a viewer's path.
    QProcess* root = start(
        "bash", {"-c",
                 "\"$PWD/bin/robotcam_node\" 301 & PATH=$PWD/bin:$PATH overheadcam_node 302 & "
                 "(exec -a robotcam_node.cpp sleep 303) & tail -f overheadcam_node.log & "
                 "bash -c 'sleep 304; true' code \"$PWD/bin/robotcam_node\" & wait"});
    const QString viewers[] = {"[^ ]*/robotcam_node 301", "overheadcam_node 302"};
    const QString bystanders[] = {"robotcam_node\\.cpp 303", "tail -f overheadcam_node\\.log",
                                  "bash -c sleep 304; true code [^ ]*/robotcam_node"};
    for (const QString& p : viewers)
        ASSERT_TRUE(wait_for(root->processId(), p, 1)) << p.toStdString();
    for (const QString& p : bystanders)
        ASSERT_TRUE(wait_for(root->processId(), p, 1)) << p.toStdString();

    for (const telemetry::Command& command : telemetry::kill_list()) {
        QStringList args;
        for (const std::string& a : command.arguments) args << QString::fromStdString(a);
        run(command.program.c_str(), root->processId(), args);
    }
    for (const QString& p : viewers)
        EXPECT_TRUE(wait_for(root->processId(), p, 0)) << p.toStdString();
    for (const QString& p : bystanders)
        EXPECT_EQ(find(root->processId(), p).size(), 1) << p.toStdString();

    // -x takes the process name as the real pkill does: at most 15 characters of it.
    QProcess* named =
        start("bash",
              {"-c", "\"$PWD/bin/robotcam_node\" 305 & \"$PWD/bin/overheadcam_node\" 306 & wait"});
    ASSERT_TRUE(wait_for(named->processId(), "[^ ]*/robotcam_node 305", 1));
    ASSERT_TRUE(wait_for(named->processId(), "[^ ]*/overheadcam_node 306", 1));
    // "overheadcam_node" has 16 characters, so its process name is cut to "overheadcam_nod" and -x
    // with the full name matches nothing. "robotcam_node", with 13, matches only in full, so the
    // shorter "robotcam_nod" finds nothing.
    EXPECT_EQ(run("pkill", named->processId(), {"-9", "-x", "robotcam_nod"}), 1);
    EXPECT_EQ(run("pkill", named->processId(), {"-9", "-x", "overheadcam_node"}), 1);
    EXPECT_EQ(run("pkill", named->processId(), {"-9", "-x", "robotcam_node"}), 0);
    EXPECT_TRUE(wait_for(named->processId(), "[^ ]*/robotcam_node 305", 0));
    EXPECT_EQ(find(named->processId(), "[^ ]*/overheadcam_node 306").size(), 1);
    for (const QString& p : bystanders)
        EXPECT_EQ(find(root->processId(), p).size(), 1) << p.toStdString();
}

}  // namespace
