// The station program as a whole: its argument, a failed start-up, and shutdown.
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include "../../support/child_death.h"
#include "../../support/process_tree.h"
#include "../../support/small_disk.h"
#include "../../support/test_env.h"

namespace {

struct Outcome {
    int status = -1;
    QString out, err;
};

class Program : public testing::Test {
protected:
    Outcome run(const QString& program, const QStringList& args,
                const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment()) {
        QProcess p;
        p.setWorkingDirectory(dir.path());
        p.setProcessEnvironment(env);
        test_support::die_with_test(p);
        p.start(program, args);
        EXPECT_TRUE(p.waitForStarted());
        if (!p.waitForFinished(60000)) {
            p.kill();
            p.waitForFinished();
            ADD_FAILURE() << "the program did not end";
        }
        return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
                QString::fromUtf8(p.readAllStandardOutput()),
                QString::fromUtf8(p.readAllStandardError())};
    }
    static QString bin(const char* name) {
        return test_support::arena_qenv("ARENA_BIN_DIR") + "/" + name;
    }
    void copy_config() {
        QFile::copy(test_support::arena_qenv("ARENA_SOURCE_DIR") + "/config.ini",
                    dir.filePath("config.ini"));
    }
    QTemporaryDir dir;
};

// Reads the standard output of `p` into `out` until it holds `line` or `p` has ended (a
// minute at most); whether it holds it.
bool says(QProcess& p, QByteArray& out, const QByteArray& line) {
    const QDeadlineTimer deadline(60000);
    while (!out.contains(line) && p.state() != QProcess::NotRunning && !deadline.hasExpired()) {
        p.waitForReadyRead(50);
        out += p.readAllStandardOutput();
    }
    out += p.readAllStandardOutput();
    return out.contains(line);
}

TEST_F(Program, WrongArgumentsGiveUsageAndNoWindow) {
    copy_config();
    const QList<QStringList> wrong = {{}, {""}, {"alice", "bob"}, {"-style", "fusion"}};
    for (const QStringList& args : wrong) {
        const Outcome r = run(bin("arena"), args);
        EXPECT_EQ(r.status, 2) << args.join(' ').toStdString();
        EXPECT_TRUE(r.err.contains("usage: ") && r.err.contains(" USERNAME"))
            << r.err.toStdString();
        EXPECT_TRUE(r.out.isEmpty());
    }
}

// The loader looks for the programs' libraries in fixed folders only: a library file put
// into the project folder is never loaded.
TEST_F(Program, LibrariesAreNotLookedForInTheWorkingDirectory) {
    copy_config();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("LD_DEBUG", "libs");  // the loader names every file that it tries
    const QList<QPair<const char*, QStringList>> runs = {{"arena", {}}, {"worldbuild", {"--help"}}};
    for (const auto& [program, args] : runs) {
        const Outcome r = run(bin(program), args, env);
        EXPECT_TRUE(r.err.contains("trying file=")) << program << ": the loader said nothing";
        for (const QString& line : r.err.split('\n')) {
            const int at = line.indexOf("trying file=");
            if (at < 0) continue;
            EXPECT_TRUE(line.mid(at + 12).startsWith('/')) << program << ": " << line.toStdString();
        }
    }
}

TEST_F(Program, FailedStartUpIsShownAndEndsWithError) {
    const Outcome r = run(bin("station_probe"), {"alice"});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(
        r.err.contains("arena: start-up failed: 无法读取设置文件 ./config.ini（No such file"))
        << r.err.toStdString();
    EXPECT_TRUE(r.out.startsWith("INFO 启动失败|工作站无法启动：\n无法读取设置文件 ./config.ini"))
        << r.out.toStdString();
}

// A simulator address or a DDS domain that the station's programs would refuse stops the
// start before the window: the station's words name the variable, the value's own follow.
TEST_F(Program, WrongSimulatorAddressOrDomainIsRefused) {
    copy_config();
    const QList<QPair<const char*, const char*>> wrong = {
        {"GAZEBO_MASTER_URI", "GAZEBO_MASTER_URI=\"ftp://x\" does not use http"},
        {"ROS_DOMAIN_ID", "ROS_DOMAIN_ID \"x1\" is not a whole number from 0 to 232"}};
    for (const auto& [variable, says] : wrong) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("PROBE_SCRIPT", "ready");
        env.insert(variable, QString(variable) == "ROS_DOMAIN_ID" ? "x1" : "ftp://x");
        const Outcome r = run(bin("station_probe"), {"alice"}, env);
        EXPECT_EQ(r.status, 1) << variable;
        EXPECT_TRUE(r.out.startsWith(
            QString("INFO 启动失败|环境变量的值不可用，工作站没有启动：\n%1 的值不是")
                .arg(variable)))
            << r.out.toStdString();
        EXPECT_TRUE(r.out.contains(QString("（%1").arg(says))) << r.out.toStdString();
        EXPECT_FALSE(r.out.contains("READY"));
        EXPECT_TRUE(r.err.contains("arena: start-up refused: ")) << r.err.toStdString();
    }
}

// Qt's own texts are Chinese on a machine whose locale is not; the forms' English stays.
TEST_F(Program, QtTextsAreChineseWhateverTheLocale) {
    copy_config();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("LANG", "C.UTF-8");
    env.insert("LC_ALL", "C.UTF-8");
    env.remove("LANGUAGE");
    env.insert("PROBE_SCRIPT", "qt_texts");
    const Outcome r = run(bin("station_probe"), {"alice"}, env);
    EXPECT_EQ(r.status, 0) << r.err.toStdString();
    for (const char* line :
         {"BUTTONS 确定|取消\n", "FILE DIALOG 查找范围：|文件名称(&N)：\n", "FORM OK|Upload\n"})
        EXPECT_TRUE(r.out.contains(QString::fromUtf8(line))) << r.out.toStdString();
    EXPECT_FALSE(r.err.contains("qt6-translations-l10n")) << r.err.toStdString();
}

// The editor runs in a session of its own (Ctrl+C in the station's terminal does not reach it)
// and lives on after the station and its sentinel's sweep.
TEST_F(Program, ShutdownEndsCleanlyAndLeavesTheEditor) {
    // The station's sentinel comes back to this test once the station has ended.
    ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    copy_config();
    QFile script(dir.filePath("debug.py"));
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    script.write(
        "import os, sys, time\n"
        "open('debug.py.args', 'w').write(str(os.getpid()))\n"
        "time.sleep(120)\n");
    script.close();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("PATH", test_support::arena_qenv("ARENA_SOURCE_DIR") +
                           "/platform/testbin:" + env.value("PATH"));
    env.insert("TESTBIN_LOG", dir.filePath("testbin.log"));
    env.insert("TESTBIN_CODE_SECONDS", "120");
    env.insert("TESTBIN_CODE_PIDFILE", dir.filePath("code.pid"));
    env.insert("PROBE_OPEN_FILE", dir.filePath("debug.py"));
    env.insert("PROBE_SCRIPT", "shutdown");
    const Outcome r = run(bin("station_probe"), {"alice"}, env);

    auto pid_in = [&](const char* name) {
        QFile f(dir.filePath(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll().trimmed().toLongLong() : 0;
    };
    const qint64 editor = pid_in("code.pid");
    const qint64 debug = pid_in("debug.py.args");
    // The sentinel's sweep is over once it has ended.
    bool swept = false;
    for (int i = 0; i < 600 && !swept; ++i) {
        swept = true;
        for (qint64 pid : test_support::children_of(::getpid()))
            if (test_support::name_of(pid) == "station_sentine") {
                swept = ::waitpid(pid_t(pid), nullptr, WNOHANG) == pid;
                if (!swept) ::usleep(50 * 1000);
            }
    }
    const bool editor_alive = editor > 0 && test_support::is_running(editor);
    const pid_t editor_session = editor > 0 ? ::getsid(pid_t(editor)) : -1;
    if (editor > 0) ::kill(editor, SIGKILL);
    if (debug > 0) ::kill(debug, SIGKILL);

    EXPECT_EQ(r.status, 0) << r.err.toStdString();
    EXPECT_FALSE(r.err.contains("QThread")) << r.err.toStdString();
    EXPECT_FALSE(r.err.contains("Destroyed while")) << r.err.toStdString();
    EXPECT_TRUE(swept) << "the sentinel did not end";
    EXPECT_TRUE(editor_alive);
    EXPECT_EQ(editor_session, pid_t(editor));
    EXPECT_NE(editor_session, ::getsid(0));
    EXPECT_GT(debug, 0);
    EXPECT_FALSE(test_support::is_running(debug));  // the debugging program ended with the station
}

TEST_F(Program, InterruptAndTerminateCloseTheWindow) {
    copy_config();
    for (int number : {SIGINT, SIGTERM}) {
        QProcess p;
        p.setWorkingDirectory(dir.path());
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("PROBE_SCRIPT", "ready");
        p.setProcessEnvironment(env);
        p.start(bin("station_probe"), {"alice"});
        ASSERT_TRUE(p.waitForStarted());
        QByteArray out;
        while (!out.contains("READY") && p.waitForReadyRead(60000))
            out += p.readAllStandardOutput();
        ASSERT_TRUE(out.contains("READY")) << strsignal(number);
        ASSERT_EQ(::kill(pid_t(p.processId()), number), 0);
        const bool ended = p.waitForFinished(60000);
        if (!ended) p.kill(), p.waitForFinished();
        const QString err = QString::fromUtf8(p.readAllStandardError());
        EXPECT_TRUE(ended) << strsignal(number);
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit) << strsignal(number);
        EXPECT_EQ(p.exitCode(), 0) << err.toStdString();
        EXPECT_TRUE(err.contains(QString("arena: %1: closing the station").arg(strsignal(number))))
            << err.toStdString();
    }
}

// SIGTERM while a score record that 保存 made is in no file (both refused it on a real full
// disk): no box (one that the user's close opened goes); the close tries both files once more,
// and what neither takes goes whole to standard error.
TEST_F(Program, TerminateWithAScoreRecordInNoFileAsksNothing) {
    struct Case {
        const char* name;
        bool room_again;  // before the signal
        bool asked;       // the user's close waits in its box
    };
    for (const Case& c : {Case{"disk still full", false, false}, Case{"room again", true, false},
                          Case{"box open", false, true}}) {
        SCOPED_TRACE(c.name);
        test_support::SmallDisk disk;
        if (!disk.ok()) GTEST_SKIP() << disk.why;
        const QString folder = QString::fromStdString(disk.path);
        QFile settings(test_support::arena_qenv("ARENA_SOURCE_DIR") + "/config.ini");
        ASSERT_TRUE(settings.open(QIODevice::ReadOnly));
        QByteArray text = settings.readAll();
        // Nobody listens there: nothing is sent.
        ASSERT_TRUE(text.contains("base_server = http://127.0.0.1:8000"));
        text.replace("base_server = http://127.0.0.1:8000", "base_server = http://127.0.0.1:9");
        QFile copy(folder + "/config.ini");
        ASSERT_TRUE(copy.open(QIODevice::WriteOnly) && copy.write(text) == text.size());
        copy.close();

        QProcess p;  // started from this thread: it sees the small disk
        p.setWorkingDirectory(folder);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("PATH", test_support::arena_qenv("ARENA_SOURCE_DIR") +
                               "/platform/testbin:" + env.value("PATH"));
        env.insert("PROBE_SCRIPT", "on_input");
        p.setProcessEnvironment(env);
        test_support::die_with_test(p);
        p.start(bin("station_probe"), {"alice"});
        ASSERT_TRUE(p.waitForStarted());
        const pid_t pid = pid_t(p.processId());
        QByteArray out;
        bool saved = says(p, out, "READY");
        if (saved) {
            disk.fill();
            p.write("save\n");
            saved = says(p, out, "SAVED");
        }
        QByteArray record;
        for (const QByteArray& line : out.split('\n'))
            if (line.startsWith("UNSAVED ")) record = QByteArray::fromBase64(line.mid(8));
        if (saved && c.asked) {
            p.write("close\n");
            saved = says(p, out, "DIALOG unfiled_records_box");
        }
        if (c.room_again) disk.free();
        if (saved) ::kill(pid, SIGTERM);
        QByteArray after;
        says(p, after, "DIALOG ");  // the end, or a box that would wait for an answer
        const bool ended = p.state() == QProcess::NotRunning || p.waitForFinished(1000);
        if (!ended) {
            ::kill(pid, SIGKILL);
            p.waitForFinished(10000);
        }
        const QString err = QString::fromUtf8(p.readAllStandardError());
        const std::string said = out.toStdString() + "\n--- after the signal:\n" +
                                 after.toStdString() + "\n--- stderr:\n" + err.toStdString();
        ASSERT_TRUE(saved) << said;
        EXPECT_TRUE(out.contains("NOTICE 成绩保存失败|")) << said;
        ASSERT_TRUE(record.contains("~~~~~~~~~~~end~~~~~~~~~~~\n")) << said;
        EXPECT_TRUE(ended) << said;
        EXPECT_FALSE(after.contains("DIALOG ")) << said;
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit) << said;
        EXPECT_EQ(p.exitCode(), 0) << said;
        EXPECT_TRUE(err.contains(QString("arena: %1: closing the station").arg(strsignal(SIGTERM))))
            << said;

        const QString whole =
            "----- 用户名“alice”的成绩记录全文 -----\n" + QString::fromUtf8(record);
        EXPECT_EQ(err.contains(whole), !c.room_again) << said;
        EXPECT_EQ(err.contains("1 条既没有写入 score.txt，也没有写入 score_unsent.txt"),
                  !c.room_again)
            << said;
        QFile score(folder + "/score.txt"), outbox(folder + "/score_unsent.txt");
        EXPECT_EQ((score.open(QIODevice::ReadOnly) ? score.readAll() : QByteArray()).toStdString(),
                  c.room_again ? record.toStdString() : "");
        EXPECT_EQ(outbox.open(QIODevice::ReadOnly) && outbox.readAll().contains(record),
                  c.room_again);
        if (c.room_again) {
            EXPECT_TRUE(err.contains("1 条已保存在 score_unsent.txt")) << said;
        }
    }
}

}  // namespace
