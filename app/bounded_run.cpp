/*
 * Runs one program at a time in a process group of its own and reports at most once per run
 * through the stored callback. start ends any earlier run with stop, then arms timer_; on timeout
 * the group gets SIGTERM and, after the grace, SIGKILL from kill_timer_. finish, reached from
 * finished or a failed start, collects status and output and calls the callback last, so the
 * callback may start the next run. stop ends a run without any report.
 */
#include "bounded_run.h"

#include "common/end_process.h"

#include <signal.h>
#include <unistd.h>

namespace {
// Grace between the request to end and the kill.
constexpr int grace_ms = 5000;
}  // namespace

BoundedRun::BoundedRun(QObject* parent) : QObject(parent) {
    timer_.setSingleShot(true);
    kill_timer_.setSingleShot(true);
    // A stale timeout, after finish or stop has already cleared process_, does nothing.
    connect(&timer_, &QTimer::timeout, this, [this] {
        if (!process_) return;
        timed_out_ = true;
        signal_group(SIGTERM);  // sudo passes it on to its command; finished follows
        kill_timer_.start(grace_ms);
    });
    connect(&kill_timer_, &QTimer::timeout, this, [this] { signal_group(SIGKILL); });
}

// The program runs in a process group of its own: a shell's pipeline ends with it.
void BoundedRun::signal_group(int signal) {
    // kill with 0 would signal the launcher's own group, so only a positive pid is used.
    const qint64 pid = process_ ? process_->processId() : 0;
    if (pid > 0) ::kill(-static_cast<pid_t>(pid), signal);
}

BoundedRun::~BoundedRun() { stop(); }

void BoundedRun::stop() {
    timer_.stop();
    kill_timer_.stop();
    if (!process_) return;
    process_->disconnect(this);
    common::end_process(*process_, grace_ms, 1000, common::EndTarget::group);
    delete process_;
    process_ = nullptr;
}

void BoundedRun::start(const QString& program, const QStringList& arguments,
                       const QByteArray& input, int timeout_ms, Done done,
                       QProcess::ProcessChannelMode mode, const QProcessEnvironment& environment) {
    stop();
    done_ = std::move(done);
    timed_out_ = false;
    process_ = new QProcess(this);
    process_->setProcessChannelMode(mode);
    process_->setProcessEnvironment(environment);
    // setpgid(0, 0) in the child makes its pid the group id that signal_group targets with -pid.
    process_->setChildProcessModifier([] { ::setpgid(0, 0); });
    connect(process_, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart) finish(false);
    });
    connect(process_, &QProcess::started, this, [this, input] {
        process_->write(input);
        process_->closeWriteChannel();
    });
    connect(process_, &QProcess::finished, this, [this] { finish(true); });
    process_->start(program, arguments);
    timer_.start(timeout_ms);
}

void BoundedRun::finish(bool started) {
    if (!process_) return;
    timer_.stop();
    kill_timer_.stop();
    QProcess* process = process_;
    process_ = nullptr;
    process->disconnect(this);
    RunResult result;
    result.started = started;
    result.timed_out = timed_out_;
    if (started) {
        result.normal_exit = process->exitStatus() == QProcess::NormalExit;
        result.exit_code = process->exitCode();
        result.output = process->readAllStandardOutput();
        if (process->processChannelMode() != QProcess::MergedChannels) {
            result.error = process->readAllStandardError();
        }
    }
    process->deleteLater();
    // Moved out first: a callback that calls start replaces done_ without destroying the function
    // that is running.
    const Done done = std::move(done_);
    done_ = nullptr;
    if (done) done(result);
}
