/*
 * Builds a temporary project folder for each station test and runs the station in it. The
 * constructor fills the folder, makes it the working directory, and routes the station's choosers
 * and message boxes into the fixture's queues and vectors. start() builds the station, and stop()
 * or the destructor ends it before the hooks and working directory are restored.
 */
#include "station_fixture.h"

#include <QColor>
#include <QElapsedTimer>
#include <QImage>
#include <QTest>
#include <QThread>
#include <QWidget>

#include <fcntl.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>

#include "../support/child_death.h"
#include "../support/test_env.h"
#include "menus/user_dialogs.h"
#include "window/mydemo.h"

namespace {
// A contestant program that writes its arguments and then waits to be stopped.
const QByteArray sample_program =
    "import os, sys, time\n"
    "open(sys.argv[0] + '.args', 'w').write(' '.join(sys.argv) + '\\n' + str(os.getpid()))\n"
    "time.sleep(120)\n";
}  // namespace

QString arena_source_dir() { return test_support::arena_qenv("ARENA_SOURCE_DIR"); }

// Each of the 15 upper rows is a side wall, 31 spaces and a side wall, 33 characters in all; the
// bottom row is "|_|_", fourteen " _" and "|", also 33, so its only inner "|" follows the first
// cell.
QByteArray open_maze() {
    QByteArray text;
    for (int row = 0; row < 15; ++row) text += "|" + QByteArray(31, ' ') + "|\n";
    text += "|_|_";
    for (int cell = 2; cell < 16; ++cell) text += " _";
    return text + "|\n";
}

// The copied config.ini is empty when the source one cannot be read; SimLinkSetup later reads the
// mazes/maze5.ZLN copied here.
StationFixture::StationFixture() {
    old_cwd = QDir::currentPath();
    QFile config(arena_source_dir() + "/config.ini");
    if (config.open(QIODevice::ReadOnly)) original_config = config.readAll();
    write("config.ini", original_config);
    QDir(dir.path()).mkdir("world");
    QDir(dir.path()).mkdir("mazes");
    QFile::copy(test_support::arena_qenv("ARENA_MAZES_DIR") + "/88.ZLN", path("mazes/maze5.ZLN"));
    write("debug.py", sample_program);
    write("contest.py", sample_program);
    QDir::setCurrent(dir.path());

    const QString path_var =
        arena_source_dir() + "/platform/testbin:" + qEnvironmentVariable("PATH");
    qputenv("PATH", path_var.toLocal8Bit());
    qputenv("TESTBIN_ROOT", QByteArray::number(QCoreApplication::applicationPid()));
    qputenv("TESTBIN_LOG", path("testbin.log").toLocal8Bit());

    // Each chooser hands out its queued answers in order and an empty string once the queue runs
    // dry; the lambdas capture this, which is why the destructor resets all four hooks.
    station::set_open_file_chooser(
        [this] { return chosen_files.isEmpty() ? QString() : chosen_files.dequeue(); });
    station::set_directory_chooser(
        [this] { return chosen_directories.isEmpty() ? QString() : chosen_directories.dequeue(); });
    station::set_information_box([this](QWidget*, const QString& title, const QString& text) {
        info_boxes.push_back({title, text});
    });
    station::set_notice_box(
        [this](QWidget*, const QString& title, const QString& text, station::NoticeIcon icon) {
            notices.push_back({title, text, icon});
        });
}

StationFixture::~StationFixture() {
    stop();
    for (auto& p : helpers) {
        if (p->state() != QProcess::NotRunning) {
            p->kill();
            p->waitForFinished(5000);
        }
    }
    station::set_open_file_chooser(nullptr);
    station::set_directory_chooser(nullptr);
    station::set_information_box(nullptr);
    station::set_notice_box(nullptr);
    QDir::setCurrent(old_cwd);
}

Mydemo& StationFixture::start() {
    // make_unique replaces and destroys any station from an earlier start(); processes not created
    // yet are null and skipped by the loop.
    station = std::make_unique<Mydemo>("alice");
    // What the station starts (the simulator and its viewers, the contestant's programs,
    // curl, the editor stand-in) dies with the test program.
    for (QProcess* p :
         {station->process_gazebo_world.get(), station->process_gazebo_camera_world.get(),
          station->process_gazebo_camera_urdf.get(), station->process_score,
          station->process_code.get(), station->process_script.get(), station->process_debug.get()})
        if (p) test_support::die_with_test(*p);
    return *station;
}

void StationFixture::stop() {
    // Returns at once when no station exists, so a second call, as from SimLinkSetup's destructor
    // and then this fixture's, does nothing.
    if (!station) return;
    // An editor stand-in that still runs is ended by its id.
    if (station->process_code && station->process_code->state() != QProcess::NotRunning) {
        station->process_code->kill();
        station->process_code->waitForFinished(5000);
    }
    station.reset();
}

QByteArray StationFixture::read(const QString& name) const {
    QFile f(path(name));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

void StationFixture::write(const QString& name, const QByteArray& content) const {
    QFile f(path(name));
    if (f.open(QIODevice::WriteOnly)) f.write(content);
}

void StationFixture::set_base_server(const std::string& base) const {
    const QByteArray shipped = "base_server = http://127.0.0.1:8000";
    QByteArray config = original_config;
    if (!config.contains(shipped)) qFatal("config.ini has no line \"%s\"", shipped.constData());
    write("config.ini",
          config.replace(shipped, "base_server = " + QByteArray::fromStdString(base)));
}

QStringList StationFixture::log_lines() const {
    QString text = QString::fromUtf8(read("testbin.log"));
    if (text == "<missing>") return {};
    QStringList lines = text.split('\n');
    // Splitting "a\nb\n" gives "a", "b" and an empty tail, which is dropped.
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    return lines;
}

QProcess* StationFixture::start_process(const QString& program, const QStringList& args) {
    auto p = std::make_unique<QProcess>();
    test_support::die_with_test(*p);
    p->setWorkingDirectory(dir.path());
    p->start(program, args);
    p->waitForStarted();
    // Kept in helpers so the destructor kills whatever still runs; the returned pointer stays
    // valid until then.
    helpers.push_back(std::move(p));
    return helpers.back().get();
}

bool StationFixture::wait_started(const QString& file) {
    const QString marker = path(file + ".args");
    QElapsedTimer clock;
    clock.start();
    while (!QFile::exists(marker) && clock.elapsed() < 30000) QTest::qWait(20);
    const bool ok = QFile::exists(marker);
    QFile::remove(marker);
    return ok;
}

bool process_alive(qint64 pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (pid <= 0 || !stat.open(QIODevice::ReadOnly)) return false;
    const QString text = QString::fromUtf8(stat.readAll());
    // The state letter sits two characters after the last ')', since the program name in
    // parentheses may itself hold spaces or ')'; a 'Z' there means a zombie.
    return !text.mid(text.lastIndexOf(')') + 2).startsWith('Z');
}

std::vector<QWidget*> contest_controls(Mydemo& w) {
    return {
        w.timer_btn_touch,          w.timer_btn_save, w.timer_btn_stop,        w.timer_btn_reset,
        w.timer_btn_start,          w.Label_5,        w.timer_label_totaltime, w.Label_6,
        w.timer_label_mazetime,     w.Label_11,       w.timer_label_runtime,   w.Label_10,
        w.timer_label_currentscore, w.Label_12,       w.timer_label_bestscore, w.timer_label_touch};
}

double colour_share(const QImage& shot, QWidget* window, QWidget* part, const QColor& colour) {
    // The part's top left is mapped into window coordinates and clipped to the grab; a 10 by 10
    // part with 25 matching pixels gives 0.25.
    const QRect area(part->mapTo(window, QPoint(0, 0)), part->size());
    const QRect inside = area.intersected(shot.rect());
    if (inside.isEmpty()) return 0.0;
    int same = 0;
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x)
            same += shot.pixelColor(x, y).rgb() == colour.rgb();
    return double(same) / (inside.width() * inside.height());
}

// dir_ is declared before path_, so the folder exists first; flushing sends still-buffered output
// to the real stderr, dup keeps that descriptor and dup2 points 2 at the file.
StderrCapture::StderrCapture() : path_(dir_.filePath("stderr")) {
    std::fflush(stderr);
    saved_ = dup(2);
    const int fd = open(path_.toLocal8Bit().constData(), O_CREAT | O_TRUNC | O_WRONLY, 0600);
    dup2(fd, 2);
    close(fd);
}

StderrCapture::~StderrCapture() {
    std::fflush(stderr);
    dup2(saved_, 2);
    close(saved_);
    std::fputs(qPrintable(text()), stderr);
}

QString StderrCapture::text() const {
    std::fflush(stderr);
    QFile file(path_);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}
