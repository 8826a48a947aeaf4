/*
 * Follows one process, as a child object of that process. On each start the expectation and the
 * kept error output are cleared. Each piece of error output is copied to the station's own and
 * appended to a tail of at most 4096 bytes. When the process finishes, the rest is read and,
 * unless expect_end was called since the start, ended_unasked is emitted with end_text built from
 * that tail. watch_of finds the watch among the process's direct children, so expect_end needs
 * only the process.
 */
#include "process_watch.h"

#include <QFileInfo>
#include <QStringList>

#include <cstdio>

namespace station {

namespace {
constexpr int kept_bytes = 4096;
}

// With the process as parent, the watch is deleted with it.
ProcessWatch::ProcessWatch(QProcess& p) : QObject(&p), process(p) {
    connect(&process, &QProcess::started, this, [this] {
        expected = false;
        tail.clear();
    });
    connect(&process, &QProcess::readyReadStandardError, this, &ProcessWatch::read_errors);
    connect(&process, &QProcess::finished, this,
            [this](int exit_code, QProcess::ExitStatus status) {
                // Reads what is still buffered before the text is built, so the last lines are in
                // it.
                read_errors();
                if (expected) return;
                const QString name = QFileInfo(process.program()).fileName();
                const QString argument =
                    process.arguments().isEmpty() ? QString() : process.arguments().first();
                // The contestant's programs are named by their script ("python3 contest.py").
                const QString shown = argument.endsWith(QLatin1String(".py")) ? argument : name;
                emit ended_unasked(exit_code, status, end_text(shown, exit_code, status, tail));
            });
}

void ProcessWatch::read_errors() {
    tail += pass_on_errors(process);
    // Keeps only the last 4096 bytes: after 5000 bytes the tail may start mid-line, which
    // last_lines does not mind.
    if (tail.size() > kept_bytes) tail = tail.right(kept_bytes);
}

QByteArray pass_on_errors(QProcess& process) {
    const QByteArray more = process.readAllStandardError();
    if (more.isEmpty()) return more;
    std::fwrite(more.constData(), 1, std::size_t(more.size()), stderr);
    // Flushed so the output shows at once and not when the buffer fills.
    std::fflush(stderr);
    return more;
}

ProcessWatch* watch_of(QProcess& process) {
    // Direct children only, and the first one found.
    return process.findChild<ProcessWatch*>(QString(), Qt::FindDirectChildrenOnly);
}

void expect_end(QProcess& process) {
    if (ProcessWatch* watch = watch_of(process)) watch->expect_end();
}

QString last_lines(const QByteArray& text, int count) {
    // Empty lines are skipped: "a\n\nb\nc\nd\n" with a count of 3 gives "b\nc\nd".
    QStringList lines = QString::fromLocal8Bit(text).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    if (lines.size() > count) lines = lines.mid(lines.size() - count);
    return lines.join(QLatin1Char('\n')).trimmed();
}

QString end_text(const QString& name, int exit_code, QProcess::ExitStatus status,
                 const QByteArray& errors) {
    // A normal exit names its status; a crash has no meaningful status, so none is given.
    QString text = status == QProcess::NormalExit
                       ? QStringLiteral("%1 ended with status %2").arg(name).arg(exit_code)
                       : QStringLiteral("%1 crashed or was killed").arg(name);
    const QString said = last_lines(errors, 3);
    if (!said.isEmpty()) text += QStringLiteral(":\n") + said;
    return text;
}

}  // namespace station
