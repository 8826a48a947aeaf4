// The station started the three ways a user starts it (tools/start.sh, the launcher's launch,
// the program by hand in the project folder), from the build tree and from an installed tree,
// with a PATH that holds neither build/bin nor a simulator and no DDS settings of the user.
// The station (the probe build of it, which presses 启动仿真) finds its viewers and the
// stand-in simulator itself; a missing program is said in the window, which goes back to idle.
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include "dds_domain.h"
#include "maze/display.h"
#include "maze/generate.h"
#include "program_names/program_names.h"
#include "settings/levels.h"
#include "station_launch.h"

namespace {

QString source(const QString& p) { return qEnvironmentVariable("ARENA_SOURCE_DIR") + "/" + p; }
QString bin(const QString& p) { return qEnvironmentVariable("ARENA_BIN_DIR") + "/" + p; }

int free_port() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

QString read_file(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

void write_file(const QString& path, const QByteArray& text, bool program = false) {
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    f.write(text);
    f.close();
    if (program) f.setPermissions(f.permissions() | QFile::ExeOwner);
}

void copy_program(const QString& from, const QString& to) {
    QDir().mkpath(QFileInfo(to).path());
    ASSERT_TRUE(QFile::copy(from, to)) << to.toStdString();
}

QList<qint64> children_of(qint64 pid) {
    QList<qint64> all;
    QFile file(QString("/proc/%1/task/%1/children").arg(pid));
    if (!file.open(QIODevice::ReadOnly)) return all;
    for (const QString& c : QString::fromLatin1(file.readAll()).split(' ', Qt::SkipEmptyParts)) {
        all << c.toLongLong();
        all << children_of(c.toLongLong());
    }
    return all;
}

bool alive(qint64 pid) {
    QFile stat(QString("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly)) return false;
    const QString text = QString::fromUtf8(stat.readAll());
    return !text.mid(text.lastIndexOf(')') + 2).startsWith('Z');
}

// Each running program below the station, as the file it runs.
QStringList programs_of(const QList<qint64>& pids) {
    QStringList files;
    for (qint64 pid : pids) files << QFileInfo(QString("/proc/%1/exe").arg(pid)).symLinkTarget();
    return files;
}

enum class Way { start_script, launcher, by_hand };
enum class Tree { build, installed };

struct Row {
    const char* name;
    Way way;
    Tree tree;
    const char* missing;   // program left out of the installed tree ("" none, "simulator")
    const char* expect;    // a program named in the notice, or "" for a run
    bool contest = false;  // then presses 启动: the contest program runs the robot program
};

const Row rows[] = {
    {"start_script_build_tree", Way::start_script, Tree::build, "", ""},
    {"launcher_build_tree", Way::launcher, Tree::build, "", ""},
    {"by_hand_build_tree", Way::by_hand, Tree::build, "", ""},
    {"by_hand_installed_tree", Way::by_hand, Tree::installed, "", ""},
    {"launcher_installed_tree", Way::launcher, Tree::installed, "", ""},
    {"by_hand_without_the_overhead_viewer", Way::by_hand, Tree::installed, "overheadcam_node",
     "overheadcam_node"},
    {"launcher_without_a_simulator", Way::launcher, Tree::installed, "simulator", "gzserver"},
    {"installed_tree_runs_the_contest", Way::by_hand, Tree::installed, "", "", true},
    {"start_script_build_tree_runs_the_contest", Way::start_script, Tree::build, "", "", true},
    {"installed_tree_without_the_robot_program", Way::launcher, Tree::installed, "contestant_mouse",
     "contestant_mouse", true},
};

// Rows are named in the test names; their fields say nothing printed.
void PrintTo(const Row& r, std::ostream* os) { *os << r.name; }

class StartWays : public testing::TestWithParam<Row> {
protected:
    static void SetUpTestSuite() {
        // Stations started detached become this process's children, so that the kill-list
        // stand-ins reach what they start and the test can end them.
        prctl(PR_SET_CHILD_SUBREAPER, 1);
        testsupport::test_domain();
    }

    // A project folder: settings, a world for every level, the robot model, the pictures, the
    // DDS loopback file.
    void make_project(const QString& folder) {
        QDir().mkpath(folder + "/world");
        QByteArray config = read_file(source("config.ini")).toUtf8();
        // No evaluation server at this address, so tools/start.sh starts none.
        config.replace("base_server = http://127.0.0.1:8000", "base_server = http://192.0.2.1");
        write_file(folder + "/config.ini", config);
        write_file(folder + "/models/micromouse.urdf",
                   read_file(source("models/micromouse.urdf")).toUtf8());
        QDir().mkpath(folder + "/statics");
        for (const QString& name : QDir(source("statics")).entryList({"*.png"}))
            QFile::copy(source("statics/" + name), folder + "/statics/" + name);
        write_file(folder + "/platform/cyclonedds-loopback.xml",
                   read_file(source("platform/cyclonedds-loopback.xml")).toUtf8());
        for (const char* script : {"contest.py", "debug.py", "robot_program.py"})
            write_file(folder + "/" + script, read_file(source(script)).toUtf8());
        generate::Generate world;
        world.generate_all(
            display::Display((qEnvironmentVariable("ARENA_MAZES_DIR") + "/88.ZLN").toStdString())
                .wallinfo());
        for (const char* level : settings::levels)
            world.save(QString("%1/world/%2.world").arg(folder, level).toStdString());
    }

    // The installed layout: programs in bin/, the stand-in simulator in libexec/, libraries
    // in lib/ (here the build's own).
    void make_installed(const QString& p, const QString& missing) {
        make_project(p);
        copy_program(bin("station_probe"), p + "/bin/arena");
        for (const char* program : {program_names::robot_viewer, program_names::overhead_viewer,
                                    program_names::contestant}) {
            if (missing != program) copy_program(bin(program), p + "/bin/" + program);
        }
        if (missing != "simulator") {
            for (const char* sim : program_names::simulator)
                copy_program(bin(sim), p + "/libexec/" + sim);
        }
        ASSERT_TRUE(QFile::link(qEnvironmentVariable("ARENA_BINARY_DIR") + "/lib", p + "/lib"));
    }

    QTemporaryDir dir;
};

TEST_P(StartWays, ViewersAndSimulatorOrTheNotice) {
    const Row& row = GetParam();
    const QString project = dir.filePath(row.tree == Tree::build ? "checkout" : "P");
    QString station;  // the station program as the way starts it
    if (row.tree == Tree::build) {
        make_project(project);
        QDir().mkpath(project + "/build/bin");
        ASSERT_TRUE(QFile::link(bin("station_probe"), project + "/build/bin/arena"));
        station = project + "/build/bin/arena";
    } else {
        make_installed(project, row.missing);
        station = project + "/bin/arena";
    }
    if (row.way == Way::start_script) {
        // The script itself; set-up and build have nothing to do here.
        copy_program(source("tools/start.sh"), project + "/tools/start.sh");
        write_file(project + "/tools/setup.sh", "exit 0\n", true);
        write_file(project + "/tools/build.sh", "exit 0\n", true);
    }

    const QString log = dir.filePath("probe.log");
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("PATH", source("platform/testbin") + ":/usr/local/bin:/usr/bin:/bin");
    env.remove("CYCLONEDDS_URI");
    env.insert("PROBE_SCRIPT", row.contest ? "contest" : "simulate");
    env.remove("ARENA_PROGRAM_DIR");
    env.insert("PROBE_LOG", log);
    env.insert("TESTBIN_ROOT", QString::number(qint64(getpid())));
    env.insert("TESTBIN_LOG", dir.filePath("testbin.log"));
    env.insert("GAZEBO_MASTER_URI", QString("http://localhost:%1").arg(free_port()));

    QProcess runner;  // the script or the station, for the ways that wait for it
    runner.setProcessEnvironment(env);
    runner.setWorkingDirectory(project);
    runner.setProcessChannelMode(QProcess::ForwardedChannels);
    qint64 launched = 0;
    if (row.way == Way::start_script) {
        runner.start("bash", {project + "/tools/start.sh", "alice"});
        ASSERT_TRUE(runner.waitForStarted(10000));
    } else if (row.way == Way::by_hand) {
        runner.start(station, {"alice"});
        ASSERT_TRUE(runner.waitForStarted(10000));
    } else {
        QProcess launcher;
        launcher.setProcessEnvironment(env);
        ASSERT_TRUE(start_station(launcher, station, "alice", project, &launched));
    }

    // The station's first line gives its id; then its verdict.
    QElapsedTimer clock;
    clock.start();
    QString said;
    auto verdict = [&row](const QString& text) {
        if (text.contains("IDLE")) return true;
        if (!row.contest) return text.contains("SIMULATING");
        return text.contains("CONTESTANT ") ||
               (text.contains("CONTEST ENDED") && text.contains("NOTICE "));
    };
    while (clock.elapsed() < 90000 && !verdict(said = read_file(log))) QThread::msleep(50);
    const qint64 pid = said.section('\n', 0, 0).section(' ', 1).toLongLong();
    ASSERT_GT(pid, 0) << said.toStdString();
    const QList<qint64> started = children_of(pid);
    const QStringList files = programs_of(started);
    const QString stand_in =
        row.tree == Tree::build ? bin("gzserver") : project + "/libexec/gzserver";
    const QString viewer = QFileInfo(station).canonicalPath() + "/overheadcam_node";

    if (row.contest) {
        EXPECT_TRUE(said.contains("SIMULATING")) << said.toStdString();
        if (QString(row.expect).isEmpty()) {
            // The robot program beside the station's own, however the station was started.
            const QString robot =
                QFileInfo(row.tree == Tree::build ? bin("contestant_mouse")
                                                  : project + "/bin/contestant_mouse")
                    .canonicalFilePath();
            EXPECT_TRUE(said.contains("CONTESTANT " + robot + "\n")) << said.toStdString();
            EXPECT_FALSE(said.contains("NOTICE")) << said.toStdString();
        } else {
            EXPECT_TRUE(said.contains("NOTICE 选手程序已结束|")) << said.toStdString();
            EXPECT_TRUE(said.contains("the robot program contestant_mouse is not built"))
                << said.toStdString();
            EXPECT_TRUE(said.contains("然后按 重置，再按 启动。")) << said.toStdString();
        }
    } else if (QString(row.expect).isEmpty()) {
        EXPECT_TRUE(said.contains("SIMULATING")) << said.toStdString();
        EXPECT_TRUE(files.contains(QFileInfo(stand_in).canonicalFilePath()))
            << files.join(' ').toStdString();
        EXPECT_TRUE(files.contains(viewer)) << files.join(' ').toStdString();
        EXPECT_FALSE(said.contains("NOTICE")) << said.toStdString();
    } else {
        EXPECT_TRUE(said.contains("IDLE")) << said.toStdString();
        EXPECT_TRUE(said.contains("NOTICE 程序启动失败|")) << said.toStdString();
        EXPECT_TRUE(said.contains(QString(" %1 ").arg(row.expect)) ||
                    said.contains(QString("/%1 ").arg(row.expect)))
            << said.toStdString();
        EXPECT_FALSE(said.contains("SIMULATING")) << said.toStdString();
    }

    // The station closes on SIGTERM and ends what it started.
    ASSERT_EQ(::kill(pid_t(pid), SIGTERM), 0);
    if (row.way == Way::launcher) {
        clock.restart();
        while (alive(pid) && clock.elapsed() < 60000) QThread::msleep(50);
        EXPECT_FALSE(alive(pid));
        ::waitpid(pid_t(pid), nullptr, WNOHANG);
    } else {
        EXPECT_TRUE(runner.waitForFinished(60000));
        EXPECT_EQ(runner.exitCode(), 0);
    }
    for (qint64 p : started) {
        clock.restart();
        while (alive(p) && clock.elapsed() < 30000) QThread::msleep(50);
        EXPECT_FALSE(alive(p)) << p;
        if (alive(p)) ::kill(pid_t(p), SIGKILL);
        ::waitpid(pid_t(p), nullptr, WNOHANG);
    }
    if (runner.state() != QProcess::NotRunning) runner.kill(), runner.waitForFinished();
}

INSTANTIATE_TEST_SUITE_P(Ways, StartWays, testing::ValuesIn(rows),
                         [](const testing::TestParamInfo<Row>& info) { return info.param.name; });

}  // namespace
