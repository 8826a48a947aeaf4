// Several real stations on one machine: a second one in the project folder, on the simulator
// port or on the DDS domain of a running station does not start and names the first and what
// they share; one in another folder on another port and domain starts; once the first has
// ended (killed, with its simulator still running), its place is free again; a station that
// ends removes its lock files; the lock folder is the machine's whatever TMPDIR says, and a
// lock that cannot be used is said while the others hold; a port that a program still holds
// is said at the start, with the program; two stations in a folder whose lock cannot be used
// send each score record once.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <memory>
#include <vector>

#include "../../support/process_tree.h"
#include "dds_domain.h"
#include "maze/display.h"
#include "maze/generate.h"
#include "scripted_server.h"
#include "settings/levels.h"
#include "station_life/lock_file.h"

namespace {

QString source(const QString& p) { return qEnvironmentVariable("ARENA_SOURCE_DIR") + "/" + p; }

int free_port() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

QByteArray read_file(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// When the process `pid` started, as /proc says it (field 22 of its stat line): lock files
// name it with the process id.
QByteArray start_time_of(qint64 pid) {
    const QByteArray stat = read_file(QString("/proc/%1/stat").arg(pid));
    return stat.mid(stat.lastIndexOf(')') + 2).split(' ').value(19);
}

class SecondStation : public testing::Test {
protected:
    static void SetUpTestSuite() {
        // What a killed station leaves running becomes this process's child, to be ended.
        prctl(PR_SET_CHILD_SUBREAPER, 1);
        testsupport::test_domain();
    }

    void TearDown() override {
        for (auto& s : stations) {
            if (s->state() != QProcess::NotRunning) {
                s->kill();
                s->waitForFinished(10000);
            }
        }
        for (qint64 pid : left) {
            if (pid <= 0) continue;
            ::kill(pid_t(pid), SIGKILL);
            ::waitpid(pid_t(pid), nullptr, 0);
        }
    }

    // A project folder with the settings and the pictures; with `simulator`, also the worlds
    // and the robot model that a simulator start needs.
    QString project(const QString& name, bool simulator = false) {
        const QString folder = dir.filePath(name);
        QDir().mkpath(folder + "/statics");
        QFile::copy(source("config.ini"), folder + "/config.ini");
        for (const QString& png : QDir(source("statics")).entryList({"*.png"}))
            QFile::copy(source("statics/" + png), folder + "/statics/" + png);
        if (simulator) {
            QDir().mkpath(folder + "/models");
            QDir().mkpath(folder + "/world");
            QFile::copy(source("models/micromouse.urdf"), folder + "/models/micromouse.urdf");
            generate::Generate world;
            world.generate_all(
                display::Display(
                    (qEnvironmentVariable("ARENA_MAZES_DIR") + "/88.ZLN").toStdString())
                    .wallinfo());
            for (const char* level : settings::levels)
                world.save(QString("%1/world/%2.world").arg(folder, level).toStdString());
        }
        return QFileInfo(folder).canonicalFilePath();
    }

    // The environment of a station with the simulator at `port` on the DDS domain `domain`,
    // its lock files in this test's folder.
    QProcessEnvironment place(int port, int domain) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("PATH", source("platform/testbin") + ":/usr/bin:/bin");
        env.insert("ARENA_TEST_ONLY_LOCK_DIR", locks());
        env.insert("GAZEBO_MASTER_URI", QString("http://localhost:%1").arg(port));
        env.insert("ROS_DOMAIN_ID", QString::number(domain));
        env.insert("PROBE_SCRIPT", "ready");
        env.insert("TESTBIN_ROOT", QString::number(qint64(getpid())));
        env.insert("TESTBIN_LOG", dir.filePath("testbin.log"));
        return env;
    }
    QString locks() {
        QDir().mkpath(dir.filePath("locks"));
        return dir.filePath("locks");
    }

    // The station (its probe build, which prints its information boxes) in `folder`.
    QProcess& start(const QString& folder, const QProcessEnvironment& env) {
        stations.push_back(std::make_unique<QProcess>());
        QProcess& p = *stations.back();
        p.setProcessEnvironment(env);
        p.setWorkingDirectory(folder);
        p.start(qEnvironmentVariable("ARENA_BIN_DIR") + "/station_probe", {"alice"});
        EXPECT_TRUE(p.waitForStarted(10000));
        return p;
    }

    // Waits for `line` on standard output; false when the station ends first.
    static bool says(QProcess& p, QByteArray& out, const char* line = "READY") {
        for (int i = 0; i < 2400; ++i) {
            p.waitForReadyRead(50);
            out += p.readAllStandardOutput();
            if (out.contains(line)) return true;
            if (p.state() == QProcess::NotRunning) return false;
        }
        return false;
    }

    // Ends a station as the user would (SIGTERM closes its window); true when it ended well.
    static bool end(QProcess& p) {
        // processId() is 0 once it has ended: no signal to the whole process group.
        if (p.state() != QProcess::Running || p.processId() <= 0) return false;
        ::kill(pid_t(p.processId()), SIGTERM);
        return p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit &&
               p.exitCode() == 0;
    }

    QTemporaryDir dir;
    std::vector<std::unique_ptr<QProcess>> stations;
    QList<qint64> left;  // programs of a killed station, ended at the end
};

TEST_F(SecondStation, OnThePortOrDomainOfARunningOneRefusesAndNamesWhatIsShared) {
    const QString one = project("one");
    const QString two = project("two");
    const int port = free_port(), other_port = free_port();
    const int domain = testsupport::test_domain();
    const testsupport::DomainClaim other_domain(domain + 1);
    QProcess& first = start(one, place(port, domain));
    QByteArray out;
    ASSERT_TRUE(says(first, out)) << out.toStdString()
                                  << first.readAllStandardError().toStdString();

    const QString holder = QString("INFO 启动失败|另一个工作站（进程 %1，项目文件夹 %2）正在使用")
                               .arg(first.processId())
                               .arg(one);
    const QString on_port =
        QString("仿真端口 %1（GAZEBO_MASTER_URI http://localhost:%1）").arg(port);
    const QString on_domain = QString(" DDS 域 %1（ROS_DOMAIN_ID=%1）").arg(domain);
    struct Row {
        int port, domain;
        QString says;
        const char* change;
        const char* not_changed;
    };
    const Row rows[] = {
        {port, other_domain.id(), holder + on_port + "。", "GAZEBO_MASTER_URI=", "ROS_DOMAIN_ID="},
        {other_port, domain, holder + on_domain + "。", "ROS_DOMAIN_ID=", "GAZEBO_MASTER_URI="},
        {port, domain, holder + on_port + "和" + on_domain + "。", "ROS_DOMAIN_ID=", ""},
    };
    for (const Row& row : rows) {
        QProcess& second = start(two, place(row.port, row.domain));
        ASSERT_TRUE(second.waitForFinished(60000));
        EXPECT_EQ(second.exitCode(), 1);
        const QString said = QString::fromUtf8(second.readAllStandardOutput());
        const QString err = QString::fromUtf8(second.readAllStandardError());
        EXPECT_FALSE(said.contains("READY")) << said.toStdString();
        EXPECT_TRUE(said.contains(row.says)) << said.toStdString();
        EXPECT_TRUE(said.contains(row.change)) << said.toStdString();
        if (*row.not_changed) {
            EXPECT_FALSE(said.contains(row.not_changed)) << said.toStdString();
        }
        EXPECT_TRUE(err.contains("start-up refused")) << err.toStdString();
        EXPECT_EQ(first.state(), QProcess::Running);
    }

    // Its folder, on another port and domain: refused all the same.
    QProcess& same_folder = start(one, place(other_port, other_domain.id()));
    ASSERT_TRUE(same_folder.waitForFinished(60000));
    EXPECT_EQ(same_folder.exitCode(), 1);
    const QString in_folder = QString::fromUtf8(same_folder.readAllStandardOutput());
    EXPECT_TRUE(in_folder.contains(holder + "项目文件夹 " + one + "。")) << in_folder.toStdString();
    EXPECT_TRUE(in_folder.contains("请先关闭那个工作站")) << in_folder.toStdString();
    EXPECT_TRUE(in_folder.contains("在副本中启动")) << in_folder.toStdString();
    EXPECT_FALSE(in_folder.contains("READY")) << in_folder.toStdString();

    // Another folder, port and domain: no conflict.
    QProcess& third = start(two, place(other_port, other_domain.id()));
    QByteArray third_out;
    EXPECT_TRUE(says(third, third_out)) << third_out.toStdString();

    // The first one killed: its lock files are left, its locks are not (its folder too).
    ASSERT_GT(first.processId(), 0);
    ASSERT_EQ(::kill(pid_t(first.processId()), SIGKILL), 0);
    ASSERT_TRUE(first.waitForFinished(30000));
    EXPECT_EQ(QDir(locks()).entryList(QDir::Files).size(), 4);
    QProcess& again = start(one, place(port, domain));
    QByteArray again_out;
    EXPECT_TRUE(says(again, again_out)) << again_out.toStdString();

    // Stations that end remove their lock files.
    EXPECT_TRUE(end(third));
    EXPECT_TRUE(end(again));
    EXPECT_EQ(QDir(locks()).entryList(QDir::Files), QStringList());
}

// The refusal's command, run as it says in the shell where the second station was refused: a
// copy of the folder starts beside the first station, on a port and a domain of its own, with
// a stand-in evaluation server of its own (its port, its data in the copy), and without the
// records that wait in the original.
TEST_F(SecondStation, ItsCommandStartsACopyBesideTheFirst) {
    const QString one = project("one");
    // The folder as tools/start.sh runs it, set up and built: the probe build of the station
    // and the stand-in server in build/bin.
    ASSERT_TRUE(QDir().mkpath(one + "/tools") && QDir().mkpath(one + "/build/bin"));
    ASSERT_TRUE(QFile::copy(source("tools/start.sh"), one + "/tools/start.sh"));
    const auto program = [&](const QString& file, const QByteArray& text) {
        QFile f(one + "/" + file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("#!/usr/bin/env bash\n" + text + "\n");
        f.close();
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    };
    program("tools/setup.sh", "exit 0");
    program("tools/build.sh", "exit 0");
    const QByteArray bin = qEnvironmentVariable("ARENA_BIN_DIR").toUtf8();
    program("build/bin/arena", "exec " + bin + "/station_probe \"$@\"");
    program("build/bin/evalserver", "exec " + bin + "/evalserver \"$@\"");
    const int base_port = free_port();
    QFile settings(one + "/config.ini");
    ASSERT_TRUE(settings.open(QIODevice::ReadOnly));
    QByteArray text = settings.readAll();
    settings.close();
    text.replace("base_server = http://127.0.0.1:8000",
                 "base_server = http://127.0.0.1:" + QByteArray::number(base_port));
    ASSERT_TRUE(settings.open(QIODevice::WriteOnly | QIODevice::Truncate));
    settings.write(text);
    settings.close();
    const int port = free_port();
    const int domain = testsupport::test_domain();
    const testsupport::DomainClaim copy_domain(domain + 1);
    // Every other domain is held by a station (this process, as its lock files say), so that
    // the command's is the one claimed for this test.
    const QByteArray holder =
        QByteArray::number(getpid()) + " " + start_time_of(getpid()) + "\n/elsewhere\n";
    for (int d = 0; d <= 232; ++d) {
        if (d == domain || d == copy_domain.id()) continue;
        QFile held(QString("%1/arena-domain-%2.lock").arg(locks()).arg(d));
        ASSERT_TRUE(held.open(QIODevice::WriteOnly));
        held.write(holder);
    }
    QProcess& first = start(one, place(port, domain));
    QByteArray out;
    ASSERT_TRUE(says(first, out)) << out.toStdString();
    QProcess& second = start(one, place(port, domain));
    ASSERT_TRUE(second.waitForFinished(60000));
    ASSERT_EQ(second.exitCode(), 1);
    QString command;
    for (const QString& line : QString::fromUtf8(second.readAllStandardOutput()).split('\n'))
        if (line.startsWith("cp -a ")) command = line;
    ASSERT_FALSE(command.isEmpty());
    const QString copy = one + "-2";
    for (const QString& part :
         {QString("cd %1 &&").arg(copy), QString("ROS_DOMAIN_ID=%1 ").arg(copy_domain.id()),
          QString("GAZEBO_MASTER_URI=http://localhost:"), QString(" tools/start.sh 用户名")})
        EXPECT_TRUE(command.contains(part)) << part.toStdString() << "\n" << command.toStdString();
    const QRegularExpression stand_in("base_server = http://127\\.0\\.0\\.1:(\\d+)\\|");
    const int copy_base_port = stand_in.match(command).captured(1).toInt();
    ASSERT_GT(copy_base_port, 0) << command.toStdString();
    EXPECT_NE(copy_base_port, base_port);

    QFile waiting(one + "/score_unsent.txt");  // the first station's, sent by it alone
    ASSERT_TRUE(waiting.open(QIODevice::WriteOnly));
    waiting.write("waiting\n");
    waiting.close();

    // In the shell of the refused station, in its folder; the user's name put in.
    QProcess shell;
    shell.setProcessEnvironment(place(port, domain));
    shell.setWorkingDirectory(one);
    shell.setChildProcessModifier([] { ::setpgid(0, 0); });  // ended as one group below
    shell.start("bash", {"-c", QString(command).replace("用户名", "bob")});
    ASSERT_TRUE(shell.waitForStarted(10000));
    const pid_t group = pid_t(shell.processId());
    struct EndGroup {
        pid_t group;
        QProcess& shell;
        ~EndGroup() {
            ::kill(-group, SIGKILL);
            shell.waitForFinished(10000);
        }
    } end_group{group, shell};
    QByteArray copy_out;
    EXPECT_TRUE(says(shell, copy_out))
        << copy_out.toStdString() << shell.readAllStandardError().toStdString();
    EXPECT_FALSE(copy_out.contains("INFO ")) << copy_out.toStdString();
    EXPECT_FALSE(QFile::exists(copy + "/score_unsent.txt"));
    // Its stand-in answers on its own port, and keeps its data in the copy.
    QString log;
    for (int i = 0; i < 600 && !log.contains("listening on"); ++i) {
        log = QString::fromUtf8(read_file(copy + "/build/evalserver.log"));
        if (!log.contains("listening on")) ::usleep(50 * 1000);
    }
    EXPECT_TRUE(log.contains(QString(":%1").arg(copy_base_port))) << log.toStdString();
    EXPECT_TRUE(QFileInfo(copy + "/build/evaldata").isDir());
    EXPECT_FALSE(QFileInfo::exists(one + "/build/evaldata"));

    // The copy's station closes on the script's stop signal, the first one on its own.
    ::kill(-group, SIGTERM);
    EXPECT_TRUE(shell.waitForFinished(60000));
    EXPECT_TRUE(end(first));
}

// A station killed while its simulator runs: the simulator ends with it (a zombie that waits
// for this test to take its status counts as ended), and a new station on the same port and
// domain starts.
TEST_F(SecondStation, KilledWhileItsSimulatorRunsLeavesItsPlaceFree) {
    const QString folder = project("one", true);
    const QProcessEnvironment env = place(free_port(), testsupport::test_domain());
    QProcessEnvironment simulate = env;
    simulate.insert("PROBE_SCRIPT", "simulate");
    QProcess& first = start(folder, simulate);
    QByteArray out;
    ASSERT_TRUE(says(first, out, "SIMULATING"))
        << out.toStdString() << first.readAllStandardError().toStdString();
    left = test_support::descendants_of(first.processId());
    qint64 simulator = 0;
    for (qint64 pid : left)
        if (test_support::name_of(pid) == "gzserver") simulator = pid;
    ASSERT_GT(simulator, 0);

    ASSERT_GT(first.processId(), 0);
    ASSERT_EQ(::kill(pid_t(first.processId()), SIGKILL), 0);
    ASSERT_TRUE(first.waitForFinished(30000));
    for (int i = 0; i < 600 && test_support::is_running(simulator); ++i) ::usleep(50 * 1000);
    EXPECT_FALSE(test_support::is_running(simulator)) << "the simulator outlived its station";
    QProcess& again = start(folder, env);
    QByteArray again_out;
    EXPECT_TRUE(says(again, again_out))
        << again_out.toStdString() << again.readAllStandardError().toStdString();
    EXPECT_TRUE(end(again));
}

// A station killed (as by a crash or the out-of-memory killer) while the code editor that it
// opened runs, alone or with everything else that it starts: the simulator with its window
// (gazebo, and its gzserver and gzclient), both camera viewers and the contest program with a
// program of its own and one in a session of its own. All but the editor end with it; the
// editor holds none of its locks: a new station in the folder, on the port and the domain
// starts.
TEST_F(SecondStation, KilledEndsWhatItStartedButTheEditor) {
    const struct {
        const char* script;  // the probe's
        const char* file;    // that the editor opens
        const char* ready;   // the probe's line once they all run
        QStringList names;   // the programs that run then
    } rows[] = {
        {"editor", "config.ini", "EDITING", {"sleep"}},
        {"everything",
         "contest.py",
         "EVERYTHING RUNS",
         {"gazebo", "gzserver", "gzclient", "overheadcam_nod", "robotcam_node", "python3", "sleep",
          "curl", "station_sentine"}},
    };
    const QString folder = project("one", true);
    QFile contest(folder + "/contest.py");
    ASSERT_TRUE(contest.open(QIODevice::WriteOnly));
    // One of its programs in a session of its own.
    contest.write(
        "import subprocess, time\nsubprocess.Popen(['sleep', '300'])\n"
        "subprocess.Popen(['sleep', '301'], start_new_session=True)\ntime.sleep(300)\n");
    contest.close();
    // A server that takes the connection and never answers: the score upload's curl waits.
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
    QFile settings(folder + "/config.ini");
    ASSERT_TRUE(settings.open(QIODevice::ReadOnly));
    QByteArray text = settings.readAll();
    settings.close();
    text.replace("base_server = http://127.0.0.1:8000",
                 "base_server = http://127.0.0.1:" + QByteArray::number(silent.serverPort()));
    ASSERT_TRUE(text.contains(":" + QByteArray::number(silent.serverPort()) + "\n"));
    ASSERT_TRUE(settings.open(QIODevice::WriteOnly | QIODevice::Truncate));
    settings.write(text);
    settings.close();
    const QProcessEnvironment env = place(free_port(), testsupport::test_domain());
    for (const auto& row : rows) {
        SCOPED_TRACE(row.script);
        QProcessEnvironment scripted = env;
        scripted.insert("PROBE_SCRIPT", row.script);
        scripted.insert("PROBE_OPEN_FILE", folder + "/" + row.file);
        scripted.insert("TESTBIN_CODE_SECONDS", "300");
        QProcess& station = start(folder, scripted);
        QByteArray out;
        ASSERT_TRUE(says(station, out, row.ready))
            << out.toStdString() << station.readAllStandardError().toStdString();
        QStringList names;
        QList<qint64> started;
        // The contest program's own programs may still start.
        const int sleeps = row.names.contains("python3") ? 3 : 1;
        for (int i = 0; i < 200; ++i) {
            started = test_support::descendants_of(station.processId());
            names.clear();
            for (qint64 pid : started) names << test_support::name_of(pid);
            if (names.count("sleep") == sleeps) break;
            ::usleep(50 * 1000);
        }
        left << started;
        // The editor stand-in sleeps, a child of the station; so does the contest program's own.
        const qint64 editor_pid = [&] {
            for (int i = 0; i < started.size(); ++i)
                if (names[i] == "sleep" &&
                    test_support::children_of(station.processId()).contains(started[i]))
                    return started[i];
            return qint64(0);
        }();
        ASSERT_GT(editor_pid, 0) << names.join(' ').toStdString();
        for (const QString& name : row.names)
            EXPECT_TRUE(names.contains(name))
                << name.toStdString() << " in " << names.join(' ').toStdString();

        ASSERT_GT(station.processId(), 0);
        ASSERT_EQ(::kill(pid_t(station.processId()), SIGKILL), 0);
        ASSERT_TRUE(station.waitForFinished(30000));
        for (int i = 0; i < 600; ++i) {
            bool any = false;
            for (qint64 pid : started)
                any = any || (pid != editor_pid && test_support::is_running(pid));
            if (!any) break;
            ::usleep(50 * 1000);
        }
        for (int i = 0; i < started.size(); ++i) {
            if (started[i] == editor_pid) continue;
            EXPECT_FALSE(test_support::is_running(started[i]))
                << names[i].toStdString() << " (" << started[i] << ") outlived its station";
        }
        EXPECT_TRUE(test_support::is_running(editor_pid)) << "the editor ended with the station";

        QProcess& again = start(folder, env);
        QByteArray again_out;
        EXPECT_TRUE(says(again, again_out))
            << again_out.toStdString() << again.readAllStandardError().toStdString();
        EXPECT_TRUE(test_support::is_running(editor_pid)) << "the editor ended with the station";
        EXPECT_TRUE(end(again));
    }
}

// The sentinel of a station that runs its simulator, killed or stopped: said in the notice of
// the programs' ends and replaced at once; once the station is killed, the new one ends the
// simulator.
TEST_F(SecondStation, KilledSentinelIsSaidAndReplaced) {
    const QString folder = project("one", true);
    QProcessEnvironment env = place(free_port(), testsupport::test_domain());
    env.insert("PROBE_SCRIPT", "simulate");
    QProcess& station = start(folder, env);
    QByteArray out;
    ASSERT_TRUE(says(station, out, "SIMULATING"))
        << out.toStdString() << station.readAllStandardError().toStdString();
    const auto sentinel_other_than = [&](qint64 not_this) {
        for (int i = 0; i < 600; ++i) {
            for (qint64 pid : test_support::children_of(station.processId()))
                if (pid != not_this && test_support::name_of(pid) == "station_sentine" &&
                    test_support::is_running(pid))
                    return pid;
            ::usleep(50 * 1000);
        }
        return qint64(0);
    };
    const qint64 first = sentinel_other_than(0);
    ASSERT_GT(first, 0);
    left = test_support::descendants_of(station.processId());
    qint64 simulator = 0;
    for (qint64 pid : left)
        if (test_support::name_of(pid) == "gzserver") simulator = pid;
    ASSERT_GT(simulator, 0);

    // Killed, then the new one stopped: each is said and replaced.
    const std::pair<int, const char*> ends[] = {
        {SIGKILL, "被信号 9（SIGKILL）结束。"},
        {SIGSTOP, "被信号 19（SIGSTOP）停止，本站结束了它。"}};
    qint64 current = first;
    for (const auto& [signal, said] : ends) {
        ASSERT_EQ(::kill(pid_t(current), signal), 0);
        // The second end joins the first in one notice.
        const QByteArray notice =
            QString("看守程序 station_sentinel（进程 %1）%2本站已启动新的看守程序")
                .arg(current)
                .arg(said)
                .toUtf8();
        EXPECT_TRUE(says(station, out, notice.constData()))
            << out.toStdString() << station.readAllStandardError().toStdString();
        const qint64 next = sentinel_other_than(current);
        ASSERT_GT(next, 0) << "the sentinel was not replaced after " << strsignal(signal);
        left << next;
        current = next;
    }
    EXPECT_TRUE(out.contains(
        QString("NOTICE 看守程序已结束|看守程序 station_sentinel（进程 %1）").arg(first).toUtf8()));

    ASSERT_EQ(::kill(pid_t(station.processId()), SIGKILL), 0);
    ASSERT_TRUE(station.waitForFinished(30000));
    for (int i = 0; i < 600 && test_support::is_running(simulator); ++i) ::usleep(50 * 1000);
    EXPECT_FALSE(test_support::is_running(simulator)) << "the simulator outlived its station";
}

// Without the tests' folder the locks are in the machine's lock folder, whatever TMPDIR
// says (this test's own port and domain meet no station that someone runs here); a lock
// folder that cannot be used is said, and the station starts without its locks.
TEST_F(SecondStation, LockFolderIsTheMachinesOrSaidUnusable) {
    const QString one = project("one");
    const QString two = project("two");
    const int domain = testsupport::test_domain();
    const int port = 23000 + domain;
    const QString machine = QString::fromStdString(station::machine_lock_folder());
    const QString port_file = QString("%1/arena-simulator-%2.lock").arg(machine).arg(port);
    const QString domain_file = QString("%1/arena-domain-%2.lock").arg(machine).arg(domain);
    QProcessEnvironment env = place(port, domain);
    env.remove("ARENA_TEST_ONLY_LOCK_DIR");
    env.insert("TMPDIR", dir.filePath("one"));
    QProcess& first = start(one, env);
    QByteArray out;
    ASSERT_TRUE(says(first, out)) << out.toStdString()
                                  << first.readAllStandardError().toStdString();
    const QByteArray holder = QByteArray::number(first.processId()) + " " +
                              start_time_of(first.processId()) + "\n" + one.toUtf8() + "\n";
    EXPECT_EQ(read_file(port_file), holder);
    EXPECT_EQ(read_file(domain_file), holder);

    env.insert("TMPDIR", dir.filePath("two"));
    QProcess& second = start(two, env);
    ASSERT_TRUE(second.waitForFinished(60000));
    EXPECT_EQ(second.exitCode(), 1);
    EXPECT_TRUE(second.readAllStandardOutput().contains("INFO 启动失败|另一个工作站"));
    EXPECT_TRUE(end(first));
    EXPECT_FALSE(QFile::exists(port_file));
    EXPECT_FALSE(QFile::exists(domain_file));

    QProcessEnvironment unusable = place(port, domain);
    unusable.insert("ARENA_TEST_ONLY_LOCK_DIR", dir.filePath("missing"));
    QProcess& third = start(two, unusable);
    QByteArray third_out;
    EXPECT_TRUE(says(third, third_out)) << third_out.toStdString();
    const QString said = QString::fromUtf8(third_out);
    EXPECT_TRUE(said.contains(QString("INFO 锁文件不可用|工作站的锁文件不可用：\n无法创建仿真端口的"
                                      "锁文件 %1/arena-simulator-%2.lock（No such file or "
                                      "directory）。")
                                  .arg(dir.filePath("missing"))
                                  .arg(port)))
        << said.toStdString();
    EXPECT_TRUE(said.contains("本工作站照常启动")) << said.toStdString();
    EXPECT_FALSE(said.contains("cannot")) << said.toStdString();
    EXPECT_TRUE(third.readAllStandardError().contains("station lock: cannot make the lock file " +
                                                      dir.filePath("missing").toUtf8()));
    EXPECT_TRUE(end(third));
}

// A lock file that cannot be used (the domain's is a folder): said, and the station starts
// with its other locks, which still refuse a second station in its folder or on its port.
TEST_F(SecondStation, UnusableLockKeepsTheOthers) {
    const QString one = project("one");
    const QString two = project("two");
    const int port = free_port(), other_port = free_port();
    const int domain = testsupport::test_domain();
    const testsupport::DomainClaim other_domain(domain + 1);
    const QString unusable = QString("%1/arena-domain-%2.lock").arg(locks()).arg(domain);
    ASSERT_TRUE(QDir().mkpath(unusable));
    QProcess& first = start(one, place(port, domain));
    QByteArray out;
    ASSERT_TRUE(says(first, out)) << out.toStdString();
    const QString said = QString::fromUtf8(out);
    EXPECT_TRUE(said.contains("INFO 锁文件不可用|工作站的锁文件不可用：\n无法打开 DDS 域的锁文件 " +
                              unusable + "（Is a directory）"))
        << said.toStdString();
    EXPECT_TRUE(said.contains("发现不了同一 DDS 域（ROS_DOMAIN_ID）上的另一个工作站"))
        << said.toStdString();

    const struct {
        QString folder;
        int port, domain;
        QString shared;
    } rows[] = {
        {two, port, other_domain.id(),
         QString("仿真端口 %1（GAZEBO_MASTER_URI http://localhost:%1）。").arg(port)},
        {one, other_port, other_domain.id(), "项目文件夹 " + one + "。"},
    };
    for (const auto& row : rows) {
        QProcess& second = start(row.folder, place(row.port, row.domain));
        ASSERT_TRUE(second.waitForFinished(60000));
        EXPECT_EQ(second.exitCode(), 1);
        const QString refused = QString::fromUtf8(second.readAllStandardOutput());
        EXPECT_TRUE(refused.contains(QString("INFO 启动失败|另一个工作站（进程 %1，项目文件夹 %2）"
                                             "正在使用%3")
                                         .arg(first.processId())
                                         .arg(one, row.shared)))
            << refused.toStdString();
    }
    EXPECT_TRUE(end(first));
}

// A station that takes over the port of one that has ended, while a program still listens on
// it: said at once, naming the program, before the simulator is started; also when another
// process has the ended station's id by then.
TEST_F(SecondStation, PortStillHeldIsSaidAtTheStart) {
    const QString one = project("one");
    const pid_t dead = ::fork();
    if (dead == 0) ::_exit(0);
    ASSERT_GT(dead, 0);
    // Its start time, read while it is a zombie: a later process may get its id (a busy
    // machine runs through the ids within seconds), and is not taken for it.
    siginfo_t ended{};
    ASSERT_EQ(::waitid(P_PID, id_t(dead), &ended, WEXITED | WNOWAIT), 0);
    const QByteArray started = start_time_of(dead);
    ASSERT_FALSE(started.isEmpty());
    ASSERT_EQ(::waitpid(dead, nullptr, 0), dead);
    // Here another process takes the id at once, where this test may choose the next id (as
    // root), a clock tick later, as one would once the ids have gone round.
    ::usleep(50 * 1000);
    for (int i = 0; i < 20; ++i) {
        QFile next("/proc/sys/kernel/ns_last_pid");
        if (!next.open(QIODevice::WriteOnly)) break;
        next.write(QByteArray::number(dead - 1));
        next.close();
        const pid_t other = ::fork();
        if (other == 0) {
            ::pause();
            ::_exit(0);
        }
        left << other;
        if (other == dead) break;
    }
    QTcpServer orphan;  // the simulator that the ended station left
    ASSERT_TRUE(orphan.listen(QHostAddress::Any, 0));
    const int port = orphan.serverPort();
    {
        QFile stale(QString("%1/arena-simulator-%2.lock").arg(locks()).arg(port));
        ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
        stale.write(QByteArray::number(dead) + " " + started + "\n/old/project\n");
    }
    QProcess& station = start(one, place(port, testsupport::test_domain()));
    QByteArray out;
    ASSERT_TRUE(says(station, out)) << out.toStdString();
    const QString said = QString::fromUtf8(out);
    EXPECT_TRUE(said.contains(
        QString("INFO 仿真端口被占用|仿真端口 %1（GAZEBO_MASTER_URI http://localhost:%1）已被进程 "
                "%2（test_station_second）占用；此前在这个端口上的工作站（进程 %3）已经结束")
            .arg(port)
            .arg(getpid())
            .arg(dead)))
        << said.toStdString();
    EXPECT_TRUE(said.contains(QString("kill %1").arg(getpid()))) << said.toStdString();
    EXPECT_LT(said.indexOf("仿真端口被占用"), said.indexOf("READY"));
    EXPECT_TRUE(end(station));

    // Once the port is free again, nothing is said.
    orphan.close();
    QProcess& again = start(one, place(port, testsupport::test_domain()));
    QByteArray again_out;
    ASSERT_TRUE(says(again, again_out)) << again_out.toStdString();
    EXPECT_FALSE(again_out.contains("仿真端口被占用")) << again_out.toStdString();
    EXPECT_TRUE(end(again));
}

// The folder's lock a folder: two stations run in it. One sends from the outbox; the other
// keeps its records in a file of its own and says so; a later start sends both, once each.
TEST_F(SecondStation, TwoInAFolderWhoseLockCannotBeUsedSendEachRecordOnce) {
    const QString one = project("one");
    ASSERT_TRUE(QDir().mkpath(one + "/.arena-station.lock"));
    evaltest::ScriptedServer server({evaltest::ScriptedServer::Kind::silent});
    QFile settings(one + "/config.ini");
    ASSERT_TRUE(settings.open(QIODevice::ReadOnly));
    QByteArray text = settings.readAll();
    settings.close();
    text.replace("base_server = http://127.0.0.1:8000",
                 "base_server = " + QByteArray::fromStdString(server.base()));
    ASSERT_TRUE(text.contains(QByteArray::fromStdString(server.base())));
    ASSERT_TRUE(settings.open(QIODevice::WriteOnly | QIODevice::Truncate));
    settings.write(text);
    settings.close();
    const int domain = testsupport::test_domain();
    const testsupport::DomainClaim other_domain(domain + 1);
    QProcessEnvironment env = place(free_port(), domain);
    env.insert("PROBE_SCRIPT", "save");
    QProcess& first = start(one, env);
    QByteArray first_out;
    ASSERT_TRUE(says(first, first_out, "SAVED")) << first_out.toStdString();
    QProcessEnvironment other = place(free_port(), other_domain.id());
    other.insert("PROBE_SCRIPT", "save");
    QProcess& second = start(one, other);
    QByteArray second_out;
    ASSERT_TRUE(says(second, second_out, "SAVED")) << second_out.toStdString();
    EXPECT_TRUE(
        second_out.contains("NOTICE 未上传成绩记录文件|另一个工作站正在使用 score_unsent.txt，"))
        << second_out.toStdString();
    EXPECT_EQ(QDir(one).entryList({"score_unsent.txt*"}).size(), 2);
    EXPECT_TRUE(end(first));
    EXPECT_TRUE(end(second));

    server.set_answer({});
    env.insert("PROBE_SCRIPT", "ready");
    QProcess& third = start(one, env);
    QByteArray third_out;
    ASSERT_TRUE(says(third, third_out)) << third_out.toStdString();
    for (int i = 0; i < 600 && server.accepted_bodies().size() < 2; ++i) ::usleep(50 * 1000);
    ::usleep(500 * 1000);  // nothing more comes
    EXPECT_TRUE(end(third));
    EXPECT_EQ(server.accepted_bodies().size(), std::size_t(2));
    EXPECT_EQ(read_file(one + "/score.txt").count("~~~~~~~~~~~end~~~~~~~~~~~\n"), 2);
    EXPECT_EQ(QDir(one).entryList({"score_unsent*"}), QStringList{"score_unsent.txt"});
    EXPECT_EQ(read_file(one + "/score_unsent.txt"), "score records not yet sent, format 3\n");
}

}  // namespace
