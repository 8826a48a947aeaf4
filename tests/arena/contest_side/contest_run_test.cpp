// One whole contest run through the real station window: the stand-in simulator, the
// sample contestant behind contest.py, and the evaluation server stand-in. The robot drives
// from the start cell through the start-line cell into the centre; the run is timed, scored,
// written to score.txt and received by the server.
#include <QAction>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include "../../support/test_env.h"
#include "contest/contest_rules.h"
#include "contest_side/score_uploads.h"
#include "server_process.h"
#include "sim_link_setup.h"
#include "station_fixture.h"
#include "window/mydemo.h"

namespace {

QString text_of(double seconds) { return QString::fromStdString(contest::timer_text(seconds)); }

}  // namespace

class ContestRunTest : public QObject {
    Q_OBJECT

private slots:
    void run_to_the_centre();
};

void ContestRunTest::run_to_the_centre() {
    evaltest::TempDir data;
    evaltest::ServerProcess server(data.path());
    StationFixture f;
    f.write("mazes/maze5.ZLN", open_maze());
    SimLinkSetup sim(f, 88);
    for (const char* script : {"contest.py", "robot_program.py"}) {
        QFile::remove(f.path(script));
        QVERIFY(QFile::copy(test_support::arena_qenv("ARENA_SOURCE_DIR") + "/" + script,
                            f.path(script)));
    }
    f.set_base_server(server.base());
    Mydemo& w = f.start();

    w.arena_btn->click();
    QTRY_VERIFY_WITH_TIMEOUT(w.thread_ros->isRunning(), 30000);
    QVERIFY(w.timer_btn_start->isEnabled());
    QTest::mouseClick(w.timer_btn_start, Qt::LeftButton);
    QVERIFY(!w.timer_btn_start->isEnabled());
    QVERIFY(w.ros_mouse_speed_timer->isActive());
    const QByteArray run_id = QByteArray::fromStdString(w.timer_clock.run_id());

    const auto cells = [&w] { return w.mouse_plaintext_walls->toPlainText().right(300); };
    QTRY_VERIFY2_WITH_TIMEOUT(w.timer_timer->isActive(), qPrintable(cells()), 60000);
    QTRY_VERIFY2_WITH_TIMEOUT(!w.timer_clock.scores().empty(), qPrintable(cells()), 180000);
    const double score = w.timer_clock.scores().front();
    // One run, no touch, the reward 5 s: the clock starts with the run's start, so the maze
    // time is 0, and 5 s come off the run time.
    const double maze_time = w.timer_clock.maze_time(), run_time = w.timer_clock.run_time();
    QCOMPARE(maze_time, 0.0);
    QCOMPARE(score, run_time - 5.0);
    QVERIFY2(w.timer_clock.run_time() > 1.0, qPrintable(text_of(w.timer_clock.run_time())));
    QCOMPARE(w.timer_label_bestscore->text(), text_of(w.timer_clock.best_score()));
    QVERIFY(w.timer_label_totaltime->text() != "0.000");
    save_screenshot("contest_run_station", &w);

    // Stop and Reset: the contest program ends, the score file and the server keep the run.
    QTest::mouseClick(w.timer_btn_stop, Qt::LeftButton);
    QTest::mouseClick(w.timer_btn_reset, Qt::LeftButton);
    QCOMPARE(w.process_script->state(), QProcess::NotRunning);
    QTRY_VERIFY_WITH_TIMEOUT(w.score_uploads->queue().empty(), 60000);
    const QByteArray file = f.read("score.txt");
    const QByteArray received =
        QByteArray::fromStdString(evaltest::read_file(data.path() / "scores" / "alice.txt"));
    const QList<QByteArray> lines = file.split('\n');
    QVERIFY(lines.size() >= 15);
    QVERIFY2(lines[0].endsWith("  Id:" + run_id), lines[0].constData());
    QCOMPARE(lines[3], "MazeTime    :" + text_of(maze_time).toUtf8() + "s");
    QCOMPARE(lines[4], "RunTime     :" + text_of(run_time).toUtf8() + "s");
    QCOMPARE(lines[5], "CurrentScore:" + text_of(score).toUtf8() + "s");
    QCOMPARE(lines[6], QByteArray("Touch       :0"));
    QVERIFY(received.startsWith(lines.mid(0, 14).join('\n') + '\n'));

    w.arena_btn_reset_bg->click();
    QTRY_COMPARE_WITH_TIMEOUT(w.process_gazebo_world->state(), QProcess::NotRunning, 30000);
}

QTEST_MAIN(ContestRunTest)
#include "contest_run_test.moc"
