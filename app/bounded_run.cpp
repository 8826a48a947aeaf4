#include "bounded_run.h"

BoundedRun::BoundedRun(QObject* parent) : QObject(parent) {
    timer_.setSingleShot(true);
    connect(&timer_, &QTimer::timeout, this, [this] {
        if (!process_) return;
        timed_out_ = true;
        process_->kill();  // finished follows
    });
}

BoundedRun::~BoundedRun() { stop(); }

void BoundedRun::stop() {
    timer_.stop();
    if (!process_) return;
    QProcess* process = process_;
    process_ = nullptr;
    process->disconnect(this);
    if (process->state() != QProcess::NotRunning) {
        process->kill();
        process->waitForFinished(5000);
    }
    delete process;
}

void BoundedRun::start(const QString& program, const QStringList& arguments,
                       const QByteArray& input, int timeout_ms, Done done,
                       QProcess::ProcessChannelMode mode,
                       const QProcessEnvironment& environment) {
    stop();
    done_ = std::move(done);
    timed_out_ = false;
    process_ = new QProcess(this);
    process_->setProcessChannelMode(mode);
    process_->setProcessEnvironment(environment);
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
    const Done done = std::move(done_);
    done_ = nullptr;
    if (done) done(result);
}
