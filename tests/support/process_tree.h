#pragma once

// The processes below a test's process, read from /proc: to end by id what a program started.

#include <QDir>
#include <QFile>
#include <QList>
#include <QString>

namespace test_support {

// The children of `pid`, started from any of its threads.
inline QList<qint64> children_of(qint64 pid) {
    QList<qint64> children;
    for (const QString& task : QDir(QString("/proc/%1/task").arg(pid)).entryList(QDir::Dirs)) {
        QFile file(QString("/proc/%1/task/%2/children").arg(pid).arg(task));
        if (!file.open(QIODevice::ReadOnly)) continue;
        for (const QString& child :
             QString::fromLatin1(file.readAll()).split(' ', Qt::SkipEmptyParts))
            children << child.toLongLong();
    }
    return children;
}

// Every process that descends from `pid`.
inline QList<qint64> descendants_of(qint64 pid) {
    QList<qint64> all;
    for (qint64 child : children_of(pid)) all << child << descendants_of(child);
    return all;
}

// The program name of `pid` (cut to 15 characters, as the kernel keeps it).
inline QString name_of(qint64 pid) {
    QFile file(QString("/proc/%1/comm").arg(pid));
    return file.open(QIODevice::ReadOnly) ? QString::fromLatin1(file.readAll()).trimmed() : "";
}

// True while `pid` runs: it exists and is no zombie (a zombie has ended; only its parent has
// not taken its status yet).
inline bool is_running(qint64 pid) {
    QFile file(QString("/proc/%1/stat").arg(pid));
    if (pid <= 0 || !file.open(QIODevice::ReadOnly)) return false;
    const QByteArray text = file.readAll();
    const int name_end = text.lastIndexOf(')');
    return name_end > 0 && text.size() > name_end + 2 && text[name_end + 2] != 'Z';
}

}  // namespace test_support
