#pragma once

// Follows a child process of the station: its error output goes through a pipe of the watch's
// own, read on a thread of its own (so that a program that writes much never waits for the GUI
// thread) and passed on to the station's error stream, its last lines kept for a report; an end
// that the station did not ask for (a crash, a kill from outside, a program that fails) is
// signalled.

#include <QByteArray>
#include <QObject>
#include <QProcess>
#include <QString>

#include <list>
#include <memory>

namespace station {

class ErrorReader;

class ProcessWatch : public QObject {
    Q_OBJECT

public:
    // Belongs to `process` and takes over its error output (set the output's handling first).
    // `what`: what the program is, in the station's words ("仿真器").
    ProcessWatch(QProcess& process, QString what);
    ~ProcessWatch() override;

    // The next end is the station's own (clean-up, reset, close): it is not signalled. A new
    // start of the process ends the expectation.
    void expect_end() { expected = true; }
    bool end_expected() const { return expected; }

signals:
    // `why`: what end_text says of this end.
    void ended_unasked(int exit_code, QProcess::ExitStatus status, const QString& why);

private:
    struct Pipe {
        int read = -1;
        int write = -1;
    };
    void open_next_pipe();  // without a pipe the child writes to the station's own stream
    void take_started();
    void take_finished(int exit_code, QProcess::ExitStatus status);
    void report_end();  // the end that waits for its last lines, if any

    QProcess& process;
    const QString what;
    Pipe next;                                        // the error output of the next start
    std::list<std::unique_ptr<ErrorReader>> readers;  // the current run's last
    struct End {
        int exit_code = 0;
        QProcess::ExitStatus status = QProcess::NormalExit;
        ErrorReader* reader = nullptr;
    };
    std::unique_ptr<End> pending;  // an end not yet signalled
    bool expected = false;
};

// The watch of `process`, or nullptr when it has none.
ProcessWatch* watch_of(QProcess& process);
// Reads what `process` has written to its error output so far, passes it on to the station's
// own and returns it.
QByteArray pass_on_errors(QProcess& process);

// Marks the next end of `process` as the station's own (see ProcessWatch::expect_end).
void expect_end(QProcess& process);
// True when the next end of `process` is marked as the station's own.
bool end_expected(QProcess& process);

// The last non-empty lines of a program's error output that are its own (the toolkit's
// warnings, such as "QStandardPaths: ..." or "qt.qpa.xcb: ...", left out), at most `count`.
QString own_lines(const QByteArray& text, int count);

// How a program ended, in the station's words, with the last lines of its own error output
// (up to three) after a colon and a line break when there are any. `program`: what it is and
// its name ("仿真器 gzserver"). An end by a signal names the signal; an end with status 0
// says that the station did not end it.
QString end_text(const QString& program, int exit_code, QProcess::ExitStatus status,
                 const QByteArray& errors);

}  // namespace station
