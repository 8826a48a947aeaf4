// The station program with scripted dialogs, for tests of the whole program: information
// boxes are printed ("INFO title|text") instead of shown, the open-file chooser answers
// PROBE_OPEN_FILE, and with PROBE_SCRIPT=shutdown the running station opens the editor,
// enters debugging mode and is closed from its file menu; with PROBE_SCRIPT=simulate it
// starts the simulator and prints "SIMULATING" once the robot's sensors and the overhead
// viewer run, or "NOTICE title|text" and "IDLE" when a program cannot be started and the
// window is idle again (with PROBE_SHOT=FILE the notice is shown and a picture of the screen
// saved there); PROBE_SCRIPT=contest does the same and then presses 启动, printing
// "CONTESTANT FILE" once the contest program runs the robot program FILE, or "CONTEST ENDED";
// with PROBE_SCRIPT=ready it prints "READY" once the window is up; PROBE_SCRIPT=editor
// opens the editor and prints "EDITING" once it runs; PROBE_SCRIPT=everything
// opens the editor, starts the simulator with its window, both camera viewers and the contest
// program, saves a score record (its upload waits for the server), and prints
// "EVERYTHING RUNS" once they all run; PROBE_SCRIPT=save saves a score record in contest
// mode, as 保存 does, prints each record that score.txt could not take ("UNSAVED" and its text
// in base64) and "SAVED"; PROBE_SCRIPT=on_input prints "READY" once the window is up, then does
// that for every line "save" on standard input and closes the window as the user does for
// every line "close", and prints every dialog that opens ("DIALOG name"). For the
// benchmark of a followed run, PROBE_SCRIPT=follow starts the robot's link and plots as the
// simulator's start does (the robot's topics come from elsewhere), prints "PLOTTING", presses
// Start and prints "TIMING" once the clock runs; PROBE_SCRIPT=plots does the same without
// Start, and then presses Stop and prints "STOPPED". PROBE_SCRIPT=qt_texts prints the texts of
// a box's standard buttons ("BUTTONS ok|cancel"), of Qt's own file dialog ("FILE DIALOG look
// in|file name") and of two forms' English buttons ("FORM ok|upload"), and closes the window.
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QSocketNotifier>
#include <QTimer>

#include <unistd.h>

#include <cstdio>
#include <string>
#include <utility>

#include "contest_side/score_uploads.h"
#include "menus/user_dialogs.h"
#include "station_life/station_main.h"
#include "window/mydemo.h"
#include "window_shown.h"

namespace {

Mydemo* find_station() {
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* station = dynamic_cast<Mydemo*>(w)) return station;
    }
    return nullptr;
}

void log_line(const QByteArray& line) {
    const QString log = qEnvironmentVariable("PROBE_LOG");
    if (log.isEmpty()) return;
    QFile file(log);
    if (file.open(QIODevice::Append)) file.write(line + "\n");
}

void say(const char* line) {
    std::printf("%s\n", line);
    std::fflush(stdout);
    log_line(line);
}

// Runs `script` once the station's window exists.
void with_station(void (*script)(Mydemo*)) {
    if (Mydemo* w = find_station()) return script(w);
    QTimer::singleShot(50, [script] { with_station(script); });
}

void shutdown_script(Mydemo* w) {
    w->file_action_openfile->trigger();
    w->ui_enable_init(0);
    w->set_action_model_debug->trigger();
    // Close once the editor and the debugging program run.
    auto* poll = new QTimer(w);
    QObject::connect(poll, &QTimer::timeout, w, [w, poll] {
        if (w->process_code->state() == QProcess::Running &&
            w->process_debug->state() == QProcess::Running && QFile::exists("debug.py.args")) {
            poll->stop();
            w->file_action_exit->trigger();
        }
    });
    poll->start(50);
}

// Presses 启动 and says "CONTESTANT FILE" once the contest program runs the robot program
// FILE, or "CONTEST ENDED" when it has ended before.
void contest_start(Mydemo* w) {
    w->timer_btn_start->click();
    auto* poll = new QTimer(w);
    QObject::connect(poll, &QTimer::timeout, w, [w, poll] {
        QProcess& p = *w->process_script;
        const QString exe =
            QFileInfo(QStringLiteral("/proc/%1/exe").arg(p.processId())).symLinkTarget();
        if (p.state() == QProcess::Running && exe.endsWith(QLatin1String("/contestant_mouse"))) {
            poll->stop();
            say(("CONTESTANT " + exe).toUtf8().constData());
        } else if (p.state() == QProcess::NotRunning) {
            poll->stop();
            say("CONTEST ENDED");
        }
    });
    poll->start(20);
}

void simulate_then(Mydemo* w, bool contest) {
    w->arena_btn->click();
    auto* poll = new QTimer(w);
    QObject::connect(poll, &QTimer::timeout, w, [w, poll, contest] {
        if (w->thread_ros->isRunning() && w->plot_current_f.load() > 0.0 &&
            w->process_gazebo_camera_world->state() == QProcess::Running) {
            poll->stop();
            say("SIMULATING");
            if (contest) contest_start(w);
        } else if (w->arena_btn->isEnabled()) {
            poll->stop();
            say("IDLE");
            // PROBE_SHOT: a picture of the screen with the notices shown as the user sees them.
            const QString shot = qEnvironmentVariable("PROBE_SHOT");
            if (!shot.isEmpty()) {
                QTimer::singleShot(1000, w, [shot] {
                    QGuiApplication::primaryScreen()->grabWindow(0).save(shot);
                    say("SHOT");
                });
            }
        }
    });
    poll->start(50);
}

void simulate_script(Mydemo* w) { simulate_then(w, false); }
void contest_script(Mydemo* w) { simulate_then(w, true); }

void ready_script(Mydemo*) { say("READY"); }

void editor_script(Mydemo* w) {
    w->file_action_openfile->trigger();
    auto* poll = new QTimer(w);
    QObject::connect(poll, &QTimer::timeout, w, [w, poll] {
        if (w->process_code->state() != QProcess::Running) return;
        poll->stop();
        say("EDITING");
    });
    poll->start(50);
}

void save_script(Mydemo* w) {
    w->set_action_model_contest->setChecked(true);
    w->timer_save();
    for (const std::string& record : w->score_uploads->unsaved())
        say(("UNSAVED " + QByteArray::fromStdString(record).toBase64()).constData());
    say("SAVED");
}

// Says the name of every dialog when it is shown.
class DialogShown : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* dialog = qobject_cast<QDialog*>(watched);
        if (event->type() == QEvent::Show && dialog && dialog->isWindow())
            say(("DIALOG " + dialog->objectName()).toUtf8().constData());
        return false;
    }
};

void on_input_script(Mydemo* w) {
    qApp->installEventFilter(new DialogShown(qApp));
    auto* input = new QSocketNotifier(STDIN_FILENO, QSocketNotifier::Read, w);
    QObject::connect(input, &QSocketNotifier::activated, w, [w, input] {
        static QByteArray lines;
        char part[256];
        const ssize_t n = ::read(STDIN_FILENO, part, sizeof part);
        if (n <= 0) input->setEnabled(false);  // closed
        lines.append(part, n > 0 ? n : 0);
        for (qsizetype end; (end = lines.indexOf('\n')) >= 0; lines.remove(0, end + 1)) {
            if (lines.startsWith("save\n")) save_script(w);
            // Out of this slot: the close may wait in a box.
            if (lines.startsWith("close\n")) QTimer::singleShot(0, w, [w] { w->close(); });
        }
    });
    say("READY");
}

void everything_script(Mydemo* w) {
    w->file_action_openfile->trigger();
    w->arena_rbtn->setChecked(false);
    w->arena_btn->click();
    auto* poll = new QTimer(w);
    QObject::connect(poll, &QTimer::timeout, w, [w, poll] {
        if (!w->thread_ros->isRunning() || w->plot_current_f.load() <= 0.0) return;
        if (w->process_gazebo_camera_world->state() == QProcess::NotRunning) {
            w->gazebo_camera_start();
            w->view_action_first->trigger();
            w->timer_btn_start->click();
            w->server_time_limit_seconds = 600;  // curl ends with the station, not by itself
            w->timer_btn_save->click();
        }
        for (QProcess* p :
             {w->process_code.get(), w->process_gazebo_world.get(),
              w->process_gazebo_camera_world.get(), w->process_gazebo_camera_urdf.get(),
              w->process_script.get(), w->process_score})
            if (p->state() != QProcess::Running) return;
        poll->stop();
        say("EVERYTHING RUNS");
    });
    poll->start(50);
}

// The run controls as after the simulator's start, the spin thread and the plots running.
void link_up(Mydemo* w) {
    w->ui_enable_init(0);
    w->ros_start();
    say("PLOTTING");
}

// Runs `then` once the contest clock runs (the robot has crossed the start line).
void when_timing(Mydemo* w, void (*then)(Mydemo*)) {
    auto* poll = new QTimer(w);
    QObject::connect(poll, &QTimer::timeout, w, [w, poll, then] {
        if (!w->timer_timer->isActive()) return;
        poll->stop();
        say("TIMING");
        then(w);
    });
    poll->start(50);
}

// The clock, armed from the start, runs from the start line on: Stop ends it there.
void plots_script(Mydemo* w) {
    link_up(w);
    when_timing(w, [](Mydemo* station) {
        station->timer_btn_stop->click();
        say("STOPPED");
    });
}

void follow_script(Mydemo* w) {
    link_up(w);
    w->timer_btn_start->click();
    when_timing(w, [](Mydemo*) {});
}

void qt_texts_script(Mydemo* w) {
    QMessageBox box(QMessageBox::Warning, "t", "x", QMessageBox::Ok | QMessageBox::Cancel);
    say(("BUTTONS " + box.button(QMessageBox::Ok)->text() + "|" +
         box.button(QMessageBox::Cancel)->text())
            .toUtf8()
            .constData());
    QFileDialog dialog;
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    QString labels;
    for (const char* name : {"lookInLabel", "fileNameLabel"})
        if (auto* label = dialog.findChild<QLabel*>(name))
            labels += (labels.isEmpty() ? "" : "|") + label->text();
    say(("FILE DIALOG " + labels).toUtf8().constData());
    say(("FORM " + w->widget_timer_rules->btn_ok->text() + "|" +
         w->widget_upload->btn_upload->text())
            .toUtf8()
            .constData());
    w->file_action_exit->trigger();
}

void schedule_script() {
    const QString name = qEnvironmentVariable("PROBE_SCRIPT");
    const std::pair<const char*, void (*)(Mydemo*)> scripts[] = {
        {"shutdown", shutdown_script},     {"simulate", simulate_script},
        {"contest", contest_script},       {"ready", ready_script},
        {"plots", plots_script},           {"follow", follow_script},
        {"everything", everything_script}, {"qt_texts", qt_texts_script},
        {"editor", editor_script},         {"save", save_script},
        {"on_input", on_input_script}};
    for (const auto& [script_name, script] : scripts) {
        if (name == QLatin1String(script_name))
            QTimer::singleShot(0, [run = script] { with_station(run); });
    }
    if (qEnvironmentVariable("PROBE_SCRIPT") == QLatin1String("shown")) {
        // Prints when the main window is on the screen and ends (the start-up benchmark).
        QTimer::singleShot(0, [] { bench::exit_when_shown([] { return find_station(); }); });
    }
}
Q_COREAPP_STARTUP_FUNCTION(schedule_script)

}  // namespace

int main(int argc, char** argv) {
    log_line("PID " + QByteArray::number(qint64(getpid())));
    if (qEnvironmentVariable("PROBE_SHOT").isEmpty()) {
        station::set_notice_box(
            [](QWidget*, const QString& title, const QString& text, station::NoticeIcon) {
                say(("NOTICE " + title + "|" + text).toUtf8().constData());
            });
    }
    station::set_information_box([](QWidget*, const QString& title, const QString& text) {
        std::printf("INFO %s|%s\n", title.toUtf8().constData(), text.toUtf8().constData());
        std::fflush(stdout);
    });
    station::set_open_file_chooser([] { return qEnvironmentVariable("PROBE_OPEN_FILE"); });
    return station::run_station(argc, argv);
}
