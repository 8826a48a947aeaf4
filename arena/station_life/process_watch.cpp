#include "station_life/process_watch.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QStringList>
#include <QTimer>

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <mutex>
#include <thread>

namespace station {

namespace {
constexpr int kept_bytes = 4096;
// After a program's end, how long its last error lines may take to come (a program that it
// started may still hold the pipe).
constexpr int last_lines_wait_ms = 300;

void close_fd(int& fd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
}
}  // namespace

// One run's error output: read until every writer has closed the pipe (or until the reader is
// destroyed), passed on to the station's own error stream as it comes.
class ErrorReader {
public:
    ErrorReader(int fd, std::function<void()> on_end)
        : fd(fd), stop_fd(::eventfd(0, EFD_CLOEXEC)), on_end(std::move(on_end)) {
        thread = std::thread([this] { run(); });
    }
    ~ErrorReader() {
        const std::uint64_t one = 1;
        if (stop_fd >= 0) {
            [[maybe_unused]] const ssize_t n = ::write(stop_fd, &one, sizeof one);
        }
        thread.join();
        close_fd(stop_fd);
    }
    ErrorReader(const ErrorReader&) = delete;
    ErrorReader& operator=(const ErrorReader&) = delete;

    bool done() const { return finished; }
    QByteArray tail() const {
        std::lock_guard<std::mutex> lock(mutex);
        return kept.right(kept_bytes);
    }

private:
    void run() {
        pollfd fds[2] = {{fd, POLLIN, 0}, {stop_fd, POLLIN, 0}};
        char buffer[16384];
        bool closed = false;
        for (;;) {
            if (::poll(fds, stop_fd >= 0 ? 2 : 1, -1) < 0) {
                if (errno == EINTR) continue;
                break;
            }
            if (fds[1].revents != 0) break;
            const ssize_t n = ::read(fd, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                closed = true;
                break;
            }
            std::fwrite(buffer, 1, std::size_t(n), stderr);
            std::fflush(stderr);
            std::lock_guard<std::mutex> lock(mutex);
            kept.append(buffer, int(n));
            if (kept.size() > 2 * kept_bytes) kept = kept.right(kept_bytes);
        }
        close_fd(fd);
        finished = true;
        if (closed) on_end();
    }

    int fd;
    int stop_fd;
    std::function<void()> on_end;  // on the reader's thread, when every writer has closed
    std::thread thread;
    mutable std::mutex mutex;
    QByteArray kept;
    std::atomic<bool> finished{false};
};

ProcessWatch::ProcessWatch(QProcess& p, QString what_it_is)
    : QObject(&p), process(p), what(std::move(what_it_is)) {
    // The child's error output goes to the pipe in place of the station's own.
    if (process.processChannelMode() == QProcess::SeparateChannels)
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    else if (process.processChannelMode() == QProcess::ForwardedOutputChannel)
        process.setProcessChannelMode(QProcess::ForwardedChannels);
    open_next_pipe();
    // Runs in the child, after the fork: the copy of `next` is the one of this start.
    const std::function<void()> before = process.childProcessModifier();
    process.setChildProcessModifier([this, before] {
        if (before) before();
        if (next.write >= 0) ::dup2(next.write, STDERR_FILENO);
    });
    connect(&process, &QProcess::started, this, &ProcessWatch::take_started);
    connect(&process, &QProcess::finished, this, &ProcessWatch::take_finished);
}

ProcessWatch::~ProcessWatch() {
    readers.clear();
    close_fd(next.read);
    close_fd(next.write);
}

void ProcessWatch::take_started() {
    report_end();  // an earlier end still waiting for its last lines
    expected = false;
    for (auto it = readers.begin(); it != readers.end();)
        it = (*it)->done() ? readers.erase(it) : std::next(it);
    if (next.read < 0) return;  // no pipe: the child writes to the station's own stream
    close_fd(next.write);
    readers.push_back(std::make_unique<ErrorReader>(next.read, [this] {
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (pending && pending->reader && pending->reader->done()) report_end();
            },
            Qt::QueuedConnection);
    }));
    open_next_pipe();
}

void ProcessWatch::open_next_pipe() {
    int fds[2];
    next = ::pipe2(fds, O_CLOEXEC) == 0 ? Pipe{fds[0], fds[1]} : Pipe{};
}

void ProcessWatch::take_finished(int exit_code, QProcess::ExitStatus status) {
    if (expected) return;
    ErrorReader* reader = readers.empty() ? nullptr : readers.back().get();
    pending = std::make_unique<End>(End{exit_code, status, reader});
    if (!reader || reader->done()) {
        report_end();
        return;
    }
    QTimer::singleShot(last_lines_wait_ms, this, &ProcessWatch::report_end);
}

void ProcessWatch::report_end() {
    if (!pending) return;
    const End end = *pending;
    pending.reset();
    const QString name = QFileInfo(process.program()).fileName();
    const QString argument =
        process.arguments().isEmpty() ? QString() : process.arguments().first();
    // The contestant's programs are named by their script ("python3 contest.py").
    const QString shown = argument.endsWith(QLatin1String(".py")) ? argument : name;
    const QByteArray errors = end.reader ? end.reader->tail() : QByteArray();
    emit ended_unasked(
        end.exit_code, end.status,
        end_text(what + QLatin1Char(' ') + shown, end.exit_code, end.status, errors));
}

QByteArray pass_on_errors(QProcess& process) {
    const QByteArray more = process.readAllStandardError();
    if (more.isEmpty()) return more;
    std::fwrite(more.constData(), 1, std::size_t(more.size()), stderr);
    std::fflush(stderr);
    return more;
}

ProcessWatch* watch_of(QProcess& process) {
    return process.findChild<ProcessWatch*>(QString(), Qt::FindDirectChildrenOnly);
}

void expect_end(QProcess& process) {
    if (ProcessWatch* watch = watch_of(process)) watch->expect_end();
}

bool end_expected(QProcess& process) {
    const ProcessWatch* watch = watch_of(process);
    return watch && watch->end_expected();
}

QString own_lines(const QByteArray& text, int count) {
    // "QStandardPaths: ...", "QObject::connect: ...", "qt.qpa.xcb: ...", and two that the
    // platform plug-ins print without a name.
    static const QRegularExpression toolkit(QStringLiteral(
        "^((Q[A-Z][A-Za-z0-9]*(::~?[A-Za-z0-9_]+)*|qt(\\.[A-Za-z0-9_]+)+): |This plugin does "
        "not support |Warning: Ignoring XDG_SESSION_TYPE=)"));
    QStringList lines;
    for (const QString& line :
         QString::fromLocal8Bit(text).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QString trimmed = line.trimmed();
        if (!trimmed.isEmpty() && !toolkit.match(trimmed).hasMatch()) lines << trimmed;
    }
    if (lines.size() > count) lines = lines.mid(lines.size() - count);
    return lines.join(QLatin1Char('\n'));
}

QString end_text(const QString& program, int exit_code, QProcess::ExitStatus status,
                 const QByteArray& errors) {
    QString text;
    if (status == QProcess::CrashExit) {
        // QProcess gives the signal's number as the exit code of a crash.
        const char* abbreviation = exit_code > 0 ? ::sigabbrev_np(exit_code) : nullptr;
        text = abbreviation ? QStringLiteral("%1 被信号 %2（SIG%3）结束")
                                  .arg(program)
                                  .arg(exit_code)
                                  .arg(QString::fromLatin1(abbreviation))
                            : QStringLiteral("%1 崩溃或被结束").arg(program);
    } else if (exit_code == 0) {
        text = QStringLiteral(
                   "%1 结束了，但不是本站让它结束的（退出状态 0，可能是站外的程序结束了它）")
                   .arg(program);
    } else {
        text = QStringLiteral("%1 以状态 %2 退出").arg(program).arg(exit_code);
    }
    const QString said = own_lines(errors, 3);
    if (!said.isEmpty()) text += QStringLiteral("：\n") + said;
    return text;
}

}  // namespace station
