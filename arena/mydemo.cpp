// Start-up and shutdown of the main window.
#include "mydemo.h"

#include <QCloseEvent>
#include <QPixmap>
#include <QThread>

#include "form_fonts.h"
#include "myverifier.h"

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
    // The window is moved to a fixed screen position before it is first shown.
    move(1270, 0);
    show();
}

Mydemo::~Mydemo() {
    score_upload_close();
    // The code editor outlives the station: its process object is let go, not destroyed
    // (destroying a running QProcess would kill the editor).
    if (process_code && process_code->state() != QProcess::NotRunning) {
        // Disconnecting stops the released process's signals from reaching slots of the window
        // being destroyed.
        process_code->disconnect();
        (void)process_code.release();
    }
    // The contestant's programs end with the station.
    for (QProcess* p : {process_script.get(), process_debug.get()}) {
        if (p && p->state() != QProcess::NotRunning) {
            // Each process is killed and then waited for, up to five seconds each, before the next
            // one.
            p->kill();
            p->waitForFinished(5000);
        }
    }
}

void Mydemo::logo_init() {
    label_maze->setPixmap(QPixmap(QStringLiteral("./statics/maze.png")));
    label_logo->setPixmap(QPixmap(QStringLiteral("./statics/logo.png")));
}

void Mydemo::closeEvent(QCloseEvent* event) {
    widget_modelpath->close();
    widget_timer_rules->close();
    widget_scores->close();
    widget_common->close();
    widget_mazemake->close();
    widget_verify->close();
    widget_upload->close();
    // The click runs gazebo_clear through the connection made in gazebo_signal_init. The 300 ms
    // sleep then blocks the GUI thread before the close continues.
    arena_btn_reset_bg->click();
    QThread::msleep(300);
    QMainWindow::closeEvent(event);
}

QString Mydemo::base_server() const {
    QString address =
        config->get(QStringLiteral("system"), QStringLiteral("base_server"), QString()).trimmed();
    while (address.endsWith(QLatin1Char('/'))) address.chop(1);
    // A value that is empty after trimming throws, so no request is built on an empty address.
    if (address.isEmpty()) {
        throw settings::Error(QStringLiteral(
            "no evaluation server address: set base_server in section [system] of config.ini "
            "(for example base_server = http://127.0.0.1:8000) and reload the settings"));
    }
    return address;
}
