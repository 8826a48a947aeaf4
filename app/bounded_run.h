// Runs one program at a time without blocking the event loop: writes its whole input and
// closes its standard input, ends it (and what it started) when it runs out of time, and
// reports once.
#pragma once

#include <QByteArray>
#include <QObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>
#include <QTimer>

#include <functional>

struct RunResult {
    bool started = false;    // false: the program could not be started
    bool timed_out = false;  // ended by the bound
    bool normal_exit = false;
    int exit_code = -1;
    QByteArray output;  // standard output (with the error output when merged)
    QByteArray error;   // error output when not merged
    bool ok() const { return started && !timed_out && normal_exit && exit_code == 0; }
};

class BoundedRun : public QObject {
public:
    using Done = std::function<void(const RunResult&)>;

    explicit BoundedRun(QObject* parent = nullptr);
    ~BoundedRun() override;  // a program still running is ended, without a report

    // `done` is called from the event loop when the program has ended, was killed after
    // `timeout_ms`, or could not start. A run still going is killed first, unreported.
    void start(const QString& program, const QStringList& arguments, const QByteArray& input,
               int timeout_ms, Done done,
               QProcess::ProcessChannelMode mode = QProcess::SeparateChannels,
               const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment());
    bool running() const { return process_ != nullptr; }

private:
    void finish(bool started);
    void stop();
    void signal_group(int signal);

    QProcess* process_ = nullptr;
    QTimer timer_;
    QTimer kill_timer_;
    Done done_;
    bool timed_out_ = false;
};
