// The simulator's window (gzclient) and the gazebo program that runs it beside gzserver.

#include "control_server.h"
#include "overhead_window.h"
#include "recording_transport.h"
#include "sim_process.h"
#include "world_fixture.h"

#include <QApplication>
#include <QtTest>

#include <dirent.h>
#include <csignal>
#include <fstream>
#include <set>

using namespace simtest;

namespace {

// Children of `parent` by their process names.
std::map<std::string, pid_t> children_of(pid_t parent) {
    // Scans the numeric entries of /proc and reads each process's stat line. The name lies between
    // the first '(' and the last ')', and the state and parent id follow ") ". Non-numeric entries
    // give 0 and are skipped, and so is a process gone before its stat is read, since its empty
    // line has no parentheses. Zombies are left out, so a child that ended but is not yet reaped
    // does not count. Two children with the same name keep only the later pid.
    std::map<std::string, pid_t> out;
    DIR* proc = opendir("/proc");
    if (!proc) return out;
    while (dirent* e = readdir(proc)) {
        const pid_t pid = std::atoi(e->d_name);
        if (pid <= 0) continue;
        std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
        std::string line;
        std::getline(stat, line);
        // The last ')' is used because a process name may itself contain ')'.
        const size_t open = line.find('('), close = line.rfind(')');
        if (open == std::string::npos || close == std::string::npos) continue;
        std::istringstream rest(line.substr(close + 2));
        std::string state;
        pid_t ppid = 0;
        rest >> state >> ppid;
        if (ppid == parent && state != "Z") out[line.substr(open + 1, close - open - 1)] = pid;
    }
    closedir(proc);
    return out;
}

// The open maze gets one extra wall, east of the start cell.
std::string maze_world() {
    Grid grid = open_grid();
    add_wall(grid, 0, 0, 'E');
    return write_temp("maze.world", world_text(grid));
}

}  // namespace

class WindowTest : public QObject {
    Q_OBJECT
private slots:
    void fitted_rect_keeps_the_aspect() {
        // A square fitted into 800×600 becomes 600×600, centred at x 100. A 200×100 picture in
        // 400×400 becomes 400×200 at y 100. An empty size gives a null rectangle.
        QCOMPARE(sim::fitted_rect(QSize(100, 100), QRect(0, 0, 800, 600)), QRect(100, 0, 600, 600));
        QCOMPARE(sim::fitted_rect(QSize(200, 100), QRect(0, 0, 400, 400)), QRect(0, 100, 400, 200));
        QCOMPARE(sim::fitted_rect(QSize(0, 0), QRect(0, 0, 400, 400)), QRect());
    }

    // The simulation runs in this process behind a ControlServer on a free port. The window
    // reaches it through the master URI, and the test counts strongly red wall pixels in a grab of
    // the window.
    void window_shows_the_overhead_view() {
        RecordingTransport bus;
        sim::Simulation world(sim::load_world(maze_world()), bus);
        const std::string path = robot_model_path();
        world.spawn("ZLN_Robot", sim::parse_robot_model(sim::read_text_file(path), path), -1.35,
                    -1.35, 0, 1.5708);
        sim::ControlServer server(world, false);
        const int port = free_port();
        std::string error;
        QVERIFY2(server.bind("127.0.0.1", port, error), error.c_str());
        server.start();
        sim::OverheadWindow window(
            sim::parse_master_uri("http://localhost:" + std::to_string(port)));
        window.resize(600, 600);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTRY_VERIFY_WITH_TIMEOUT(window.has_picture(), 20000);
        QTest::qWait(200);
        const QImage shot = window.grab().toImage().convertToFormat(QImage::Format_RGB888);
        if (const char* dir = std::getenv("ARENA_ARTIFACTS_DIR")) {
            shot.save(QString(dir) + "/sim_gzclient.png");
        }
        QCOMPARE(window.windowTitle(), QString("Gazebo"));
        int red = 0;
        for (int y = 0; y < shot.height(); ++y) {
            for (int x = 0; x < shot.width(); ++x) {
                const QColor c = shot.pixelColor(x, y);
                // QColor gives RGB channels, so the red test here reads red(), not a BGR index.
                red += c.red() > 180 && c.green() < 70 && c.blue() < 70;
            }
        }
        QVERIFY2(red > 2000, qPrintable(QString("red pixels: %1").arg(red)));
        server.stop();
    }

    // Nothing listens on a fresh free port, so after 300 ms the window must still have no picture.
    void window_says_when_no_server_answers() {
        sim::OverheadWindow window(
            sim::parse_master_uri("http://localhost:" + std::to_string(free_port())));
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTest::qWait(300);
        QVERIFY(!window.has_picture());
    }

    void gazebo_runs_gzserver_and_gzclient_and_ends_with_them() {
        // Each pass ends gazebo a different way: a SIGKILL to its gzserver child, or a SIGTERM to
        // gazebo itself. Both expect gazebo to end and leave no gzclient.
        for (const bool end_by_server_kill : {true, false}) {
            const int port = free_port();
            const std::map<std::string, std::string> env = {
                {"GAZEBO_MASTER_URI", "http://localhost:" + std::to_string(port)},
                {"ROS_DOMAIN_ID", std::to_string(testsupport::test_domain())}};
            Process gazebo(bin("gazebo"),
                           {"--verbose", "-s", "libgazebo_ros_init.so", "-s",
                            "libgazebo_ros_factory.so", maze_world()},
                           env);
            std::map<std::string, pid_t> kids;
            // This polls /proc until gazebo has exactly two live children.
            QTRY_VERIFY_WITH_TIMEOUT((kids = children_of(gazebo.pid())).size() == 2, 20000);
            QVERIFY(kids.count("gzserver") && kids.count("gzclient"));
            // The server answers the station's commands while the window runs.
            Finished r;
            // The gz reset is retried until it exits 0, since gzserver may not answer yet.
            QTRY_VERIFY_WITH_TIMEOUT((r = run(bin("gz"), {"world", "-r"}, env)).exit_code == 0,
                                     20000);
            if (end_by_server_kill) {
                // As the station's clean-up does: kill -9 every gzserver (here: ours by its id).
                ::kill(kids["gzserver"], SIGKILL);
            } else {
                ::kill(gazebo.pid(), SIGTERM);
            }
            // This holds if gazebo reported an exit code within 20 s or no longer runs.
            QCOMPARE(gazebo.wait(20) != -1 || !gazebo.running(), true);
            QVERIFY(children_of(gazebo.pid()).empty());
            // Signal 0 only checks whether the pid exists. A result of −1 means the old gzclient
            // pid cannot be signalled any more.
            QCOMPARE(::kill(kids["gzclient"], 0), -1);  // the window went with it
        }
    }
};

QTEST_MAIN(WindowTest)
#include "dds_domain.h"
#include "window_test.moc"
