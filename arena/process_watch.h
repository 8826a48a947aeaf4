#pragma once

// Follows a child process of the station: its error output is passed on to the station's own
// as it comes, and its last lines are kept for a report; an end that the station did not ask
// for (a crash, a kill from outside, a program that fails) is signalled.

#include <QByteArray>
#include <QObject>
#include <QProcess>
#include <QString>

namespace station {

class ProcessWatch : public QObject {
    Q_OBJECT

public:
    // Reads the error channel of `process` (which must not forward it) and belongs to it.
    explicit ProcessWatch(QProcess& process);

    // The next end is the station's own (clean-up, reset, close): it is not signalled. A new
    // start of the process ends the expectation.
    void expect_end() { expected = true; }

signals:
    // `why`: what end_text says of this end.
    void ended_unasked(int exit_code, QProcess::ExitStatus status, const QString& why);

private:
    void read_errors();

    QProcess& process;
    QByteArray tail;  // the last few kilobytes of the error output
    bool expected = false;
};

// The watch of `process`, or nullptr when it has none.
ProcessWatch* watch_of(QProcess& process);
// Reads what `process` has written to its error output so far, passes it on to the station's
// own and returns it.
QByteArray pass_on_errors(QProcess& process);

// Marks the next end of `process` as the station's own (see ProcessWatch::expect_end).
void expect_end(QProcess& process);

// The last non-empty lines of a program's error output, at most `count` of them.
QString last_lines(const QByteArray& text, int count);

// "NAME ended with status N" or "NAME crashed or was killed", and the last lines of its error
// output (up to three) after a line break when there are any.
QString end_text(const QString& name, int exit_code, QProcess::ExitStatus status,
                 const QByteArray& errors);

}  // namespace station
