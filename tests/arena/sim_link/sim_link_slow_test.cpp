// The simulation link on a loaded machine: a simulator that answers late, a delete that takes
// long, a spawn that the simulator refuses. The stand-ins are made slow by small wrappers put
// first on PATH (the station takes them for an installed simulator). Each run ends with the
// robot at the start cell and the start-line event after a respawn, or with the notice and a
// window from which the user can go on.
#include <QDir>
#include <QDoubleSpinBox>
#include <QFile>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <cmath>

#include "../../support/test_env.h"
#include "sim_link_setup.h"
#include "station_fixture.h"
#include "window/mydemo.h"

namespace {
QString last_log_line(Mydemo& w) {
    return w.mouse_plaintext_walls->toPlainText().split('\n').last();
}

void write_program(StationFixture& f, const QString& name, const QByteArray& script) {
    f.write("slow/" + name, "#!/bin/sh\n" + script);
    QFile::setPermissions(f.path("slow/" + name),
                          QFile::permissions(f.path("slow/" + name)) | QFile::ExeOwner);
}

// gzserver that starts the stand-in `start_delay` late; gz that waits `delete_delay` before a
// delete and, with `refuse`, refuses every spawn as a simulator would.
void install_slow_simulator(StationFixture& f, const QString& start_delay,
                            const QString& delete_delay, bool refuse) {
    QDir(f.path("")).mkpath("slow");
    const QByteArray bin = test_support::arena_qenv("ARENA_BIN_DIR").toLocal8Bit();
    write_program(f, "gzserver",
                  "sleep " + start_delay.toUtf8() + "\nexec " + bin + "/gzserver \"$@\"\n");
    QByteArray gz =
        "echo \"$*\" >> \"$(dirname \"$0\")/gz.log\"\n"
        "case \" $* \" in *\" -d \"*) sleep " +
        delete_delay.toUtf8() + ";; esac\n";
    if (refuse) {
        gz +=
            "case \" $* \" in *\" -f \"*) echo 'gz: cannot spawn model \"ZLN_Robot\": the world "
            "is paused for inspection' >&2; exit 1;; esac\n";
    }
    write_program(f, "gz", gz + "exec " + bin + "/gz \"$@\"\n");
    qputenv("PATH", (f.path("slow") + ":" + qEnvironmentVariable("PATH")).toLocal8Bit());
}
}  // namespace

class SimLinkSlowTest : public QObject {
    Q_OBJECT

private slots:
    void slow_stand_ins_data();
    void slow_stand_ins();
};

void SimLinkSlowTest::slow_stand_ins_data() {
    QTest::addColumn<QString>("start_delay");
    QTest::addColumn<QString>("delete_delay");
    QTest::addColumn<bool>("refuse");
    QTest::newRow("simulator answers 2.5 s late") << "2.5"
                                                  << "0" << false;
    QTest::newRow("delete takes 1.5 s") << "0"
                                        << "1.5" << false;
    QTest::newRow("late simulator and slow delete") << "2.5"
                                                    << "1.5" << false;
    QTest::newRow("every spawn refused") << "0"
                                         << "0" << true;
}

void SimLinkSlowTest::slow_stand_ins() {
    QFETCH(QString, start_delay);
    QFETCH(QString, delete_delay);
    QFETCH(bool, refuse);
    StationFixture f;
    SimLinkSetup sim(f, 85);
    install_slow_simulator(f, start_delay, delete_delay, refuse);
    StderrCapture errors;
    Mydemo& w = f.start();
    QSignalSpy starts(&w, &Mydemo::startsignal);
    w.arena_btn->click();
    QCOMPARE(w.process_gazebo_world->program(), f.path("slow/gzserver"));
    QTRY_VERIFY_WITH_TIMEOUT(w.thread_ros->isRunning(), 60000);

    if (refuse) {
        // Tried again within its time, then said in the window; the respawn stays open.
        QTRY_COMPARE_WITH_TIMEOUT(f.notices.size(), std::size_t(1), 60000);
        QCOMPARE(f.notices[0].title, QString("机器人生成失败"));
        QVERIFY2(f.notices[0].text.contains("the world is paused for inspection") &&
                     f.notices[0].text.contains("重设机器人"),
                 qPrintable(f.notices[0].text));
        QVERIFY(QString::fromUtf8(f.read("slow/gz.log")).count(" -f ") > 1);
        QVERIFY(w.groupBox->isEnabled() && w.arena_btn_reset_position->isEnabled());
        QVERIFY(errors.text().contains("robot spawn: "));
        w.arena_btn_reset_bg->click();
        QVERIFY(w.arena_btn->isEnabled());
        QTRY_COMPARE_WITH_TIMEOUT(w.process_gazebo_world->state(), QProcess::NotRunning, 30000);
        return;
    }

    // The robot at the start cell: its sensors report, facing north.
    QTRY_VERIFY_WITH_TIMEOUT(w.plot_current_f.load() > 0.0, 60000);
    QTRY_VERIFY_WITH_TIMEOUT(std::abs(w.plot_current_yaw.load() - 4.7124) < 0.01, 30000);
    QCOMPARE(last_log_line(w), QString("( 0, 0), 0001"));
    // A respawn into the start-line cell: the delete runs to its end before the spawn.
    QTRY_VERIFY_WITH_TIMEOUT(w.arena_btn_reset_position->isEnabled(), 30000);
    w.arena_sbox_x->setValue(-1.35);
    w.arena_sbox_y->setValue(-1.17);
    w.arena_btn_reset_position->click();
    QTRY_COMPARE_WITH_TIMEOUT(starts.count(), 1, 60000);
    QCOMPARE(starts[0][0].toInt(), 1);
    // The start event goes with the odometry; the log line once a scan at the new pose came.
    QTRY_VERIFY2_WITH_TIMEOUT(last_log_line(w).startsWith("( 0, 1), "),
                              qPrintable(last_log_line(w)), 10000);
    QVERIFY2(f.notices.empty(), qPrintable(f.notices.empty() ? "" : f.notices[0].text));
    QVERIFY2(!errors.text().contains("already in the world"), qPrintable(errors.text()));
    QTRY_VERIFY_WITH_TIMEOUT(w.arena_btn_reset_position->isEnabled(), 30000);
    w.arena_btn_reset_bg->click();
    QTRY_COMPARE_WITH_TIMEOUT(w.process_gazebo_world->state(), QProcess::NotRunning, 30000);
}

QTEST_MAIN(SimLinkSlowTest)
#include "sim_link_slow_test.moc"
