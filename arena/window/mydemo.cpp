// Start-up and shutdown of the main window.
#include "window/mydemo.h"

#include <QCloseEvent>
#include <QPixmap>
#include <QThread>

#include "contest_side/program_archive.h"
#include "contest_side/score_uploads.h"
#include "contest_side/unfiled_records_box.h"
#include "myverifier.h"
#include "picture/picture.h"
#include "settings/base_server.h"
#include "telemetry/command.h"
#include "window/close_windows.h"
#include "window/form_fonts.h"
#include "window/window_fit.h"

Mydemo::Mydemo(const QString& username) : QMainWindow(nullptr), username(username) {
    station::map_form_fonts();
    setupUi(this);
    loadconfig();
    logo_init();
    menubar_init();
    gazebo_init();
    ros_init();
    plot_init();
    timer_init();
    control_init();
    // The contestant's programs: one that cannot start or fails without the station asking
    // is said in the window.
    programs->watch_contestant(*process_script,
                               QString::fromLatin1(telemetry::contest_program_file));
    programs->watch_contestant(*process_debug, QString::fromLatin1(telemetry::debug_program_file));
    station::place_main_window(*this, QPoint(1270, 0));
    show();
    // The picture windows that the station opens (maze, verifier) keep clear of it.
    const QRect frame = frameGeometry();
    picture::keepWindowsClearOf(frame.x(), frame.y(), frame.width(), frame.height());
}

Mydemo::~Mydemo() { shutdown(Exit::destroy); }

void Mydemo::shutdown(Exit exit) {
    if (exit == Exit::close) {
        // What the user sees, at every close: every other window of the station closed
        // (the dialogs, the verifier, the picture windows and the boxes), the clean-up button
        // pressed (it acts only while a simulation runs), 0.3 s. The settings file is not
        // written; the spin, the threads, the timers and the processes go on until the
        // window is destroyed.
        station::close_other_windows(this);
        arena_btn_reset_bg->click();
        // The close blocks for 0.3 s on purpose: the clean-up thread that the button
        // started runs its kills meanwhile. Not a fix for a race; keep it.
        QThread::msleep(300);
        return;
    }
    if (ended) return;
    ended = true;
    programs->close();
    // 1. The ROS 2 spin: stopped and joined, before anything its callbacks write goes.
    thread_ros.reset();
    // 2. The worker threads: a robot-model command still running is killed; the
    // clean-up's kill list runs to its end.
    thread_gazebo_temp.reset();
    thread_clear.reset();
    // 3. The archive calls: cancelled, their threads joined.
    program_archive.reset();
    // 4. The score queue, with the records that score.txt could not take: a bounded wait for
    // the records still to send.
    if (score_uploads) score_uploads->close();
    // 5. The processes. The code editor outlives the station: its process object is let
    // go, not destroyed (destroying a running QProcess would kill the editor).
    if (process_code && process_code->state() != QProcess::NotRunning) {
        process_code->disconnect();
        (void)process_code.release();
    }
    // The contestant's programs and the simulator with its viewers end with the station.
    programs.reset();
}

void Mydemo::logo_init() {
    label_maze->setPixmap(QPixmap(QStringLiteral("./statics/maze.png")));
    label_logo->setPixmap(QPixmap(QStringLiteral("./statics/logo.png")));
}

bool Mydemo::close_unasked() {
    ask_at_close = false;
    return close();
}

void Mydemo::closeEvent(QCloseEvent* event) {
    // Records that no file holds are not dropped without the user's word.
    if (ask_at_close && score_uploads && !station::let_unfiled_records_go(this, *score_uploads)) {
        event->ignore();
        return;
    }
    shutdown(Exit::close);
    QMainWindow::closeEvent(event);
}

QString Mydemo::base_server() const {
    return settings::base_server_address(
        config->get(QStringLiteral("system"), QStringLiteral("base_server"), QString()));
}
