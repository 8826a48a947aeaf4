#pragma once

// A fresh project folder for one station test: config.ini, world/, maze files and sample
// contestant programs, the stand-ins of platform/testbin first on PATH, the file
// choosers and information boxes replaced by scripted answers.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QQueue>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>
#include <string>
#include <vector>

#include "menus/user_dialogs.h"

class Mydemo;

struct InfoBox {
    QString title;
    QString text;
    station::NoticeIcon icon = station::NoticeIcon::warning;  // of a notice
};

class StationFixture {
public:
    StationFixture();
    ~StationFixture();

    // Builds the station in the project folder (the working directory while it lives).
    Mydemo& start();
    void stop();  // destroys the station (as after the event loop)

    QString path(const QString& name) const { return dir.filePath(name); }
    QByteArray read(const QString& name) const;
    void write(const QString& name, const QByteArray& content) const;
    QStringList log_lines() const;  // what the stand-ins logged
    // Writes config.ini as shipped, with base_server set to `base` (a test server's address).
    void set_base_server(const std::string& base) const;

    // Starts a helper process in the project folder; ended by id in the destructor.
    QProcess* start_process(const QString& program, const QStringList& args);
    // Waits until the sample program `file` writes that it runs (its argv in FILE.args).
    bool wait_started(const QString& file);

    QQueue<QString> chosen_files;        // answers of the open-file chooser ("" = cancel)
    QQueue<QString> chosen_directories;  // answers of the folder chooser
    std::vector<InfoBox> info_boxes;     // information boxes shown
    std::vector<InfoBox> notices;        // boxes shown without waiting (not modal)

    QTemporaryDir dir;
    std::unique_ptr<Mydemo> station;
    QByteArray original_config;

private:
    QString old_cwd;
    std::vector<std::unique_ptr<QProcess>> helpers;
};

// The project's source folder (ARENA_SOURCE_DIR).
QString arena_source_dir();

// A maze file with no inner walls but the one east of the start cell, so that the way to the
// centre leads through (0, 1).
QByteArray open_maze();

// True when the process still lives (and is no zombie).
bool process_alive(qint64 pid);

// The share (0 to 1) of the pixels of `part` that have `colour` in `shot`, a grab of `window`
// (a widget that holds `part`).
class QColor;
class QImage;
class QWidget;
double colour_share(const QImage& shot, QWidget* window, QWidget* part, const QColor& colour);

// The contest buttons and the clock's labels of `w`: what no box nor window of the station may
// cover.
std::vector<QWidget*> contest_controls(Mydemo& w);

// What this process writes to standard error while the object lives (shown again in the
// test's log at the end).
class StderrCapture {
public:
    StderrCapture();
    ~StderrCapture();
    StderrCapture(const StderrCapture&) = delete;
    StderrCapture& operator=(const StderrCapture&) = delete;
    QString text() const;

private:
    QTemporaryDir dir_;
    QString path_;
    int saved_ = -1;
};
