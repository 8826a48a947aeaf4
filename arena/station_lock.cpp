/*
 * Claims a simulator port by taking a non-blocking flock on its lock file, then writes this
 * process's id and project folder into the file; when the lock is held elsewhere, it reads back
 * who holds it. The lock lasts as long as the SimulatorLock keeps its descriptor open, and the
 * destructor frees it by closing that descriptor. claim_simulator_port takes the port from
 * sim::master_address and claims it for the working directory. It turns a held lock into
 * refusal_text, and an address that cannot be parsed into that exception's own text.
 */
#include "station_lock.h"

#include <QDir>
#include <QFile>
#include <QStringList>
#include <QThread>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>

#include "master_uri.h"

namespace station {

namespace {

// Reads from offset 0 whatever the file position is, at most 4095 bytes: the first line is the
// pid, the second the folder. An empty or unreadable file gives pid 0, which claim takes as "not
// written yet".
LockHolder read_holder(int fd) {
    char buf[4096];
    const ssize_t n = ::pread(fd, buf, sizeof buf - 1, 0);
    LockHolder holder;
    if (n <= 0) return holder;
    const QStringList lines =
        QString::fromUtf8(buf, int(n)).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // A first line that is not a number also gives pid 0, the same as a file that says nothing.
    if (!lines.isEmpty()) holder.pid = lines[0].toLongLong();
    if (lines.size() > 1) holder.project_folder = lines[1];
    return holder;
}

void write_holder(int fd, const QString& project_folder) {
    const QByteArray text =
        QByteArray::number(qint64(::getpid())) + '\n' + project_folder.toUtf8() + '\n';
    // Truncating first means a shorter text leaves no tail of an earlier holder's longer folder
    // behind it.
    if (::ftruncate(fd, 0) != 0) return;  // a read-only lock file: held, but says nothing
    ssize_t done = 0;
    // Writes at explicit offsets, so a partial write resumes where it stopped. A zero result, or
    // an error other than EINTR, gives up and leaves a partial text.
    while (done < text.size()) {
        const ssize_t n = ::pwrite(fd, text.constData() + done, size_t(text.size() - done), done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        done += n;
    }
}

}  // namespace

SimulatorLock::~SimulatorLock() {
    if (fd >= 0) ::close(fd);
}

std::optional<LockHolder> SimulatorLock::claim(int port, const QString& project_folder,
                                               const QString& folder) {
    const QByteArray path =
        QFile::encodeName(lock_file(folder.isEmpty() ? QDir::tempPath() : folder, port));
    // Never through a link that someone placed there. Another user's lock file may be
    // readable only; a lock on it works all the same.
    int f = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
    // Without write access the file can still be locked: flock needs only an open descriptor, so a
    // read-only open is tried next.
    if (f < 0 && errno == EACCES) f = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (f < 0) {
        throw std::runtime_error("cannot open the simulator lock file " + path.toStdString() +
                                 ": " + std::strerror(errno));
    }
    // LOCK_NB returns at once instead of waiting for the holder, and an interrupted call is
    // retried.
    while (::flock(f, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EINTR) continue;
        // Held: the holder writes its name right after it has the lock.
        LockHolder holder = read_holder(f);
        // Polls up to 20 × 50 ms = 1 s for the holder's pid to appear, then returns whatever it
        // read, which may still be pid 0.
        for (int i = 0; i < 20 && holder.pid == 0; ++i) {
            QThread::msleep(50);
            holder = read_holder(f);
        }
        ::close(f);
        return holder;
    }
    write_holder(f, project_folder);
    // Closing an earlier descriptor releases the lock held through it, so one SimulatorLock holds
    // at most one port.
    if (fd >= 0) ::close(fd);
    fd = f;
    return std::nullopt;
}

QString lock_file(const QString& folder, int port) {
    return QDir(folder).filePath(QStringLiteral("arena-simulator-%1.lock").arg(port));
}

QString refusal_text(const QString& uri, int port, const LockHolder& holder) {
    // With pid 0 nothing is known of the holder, so only "Another station" is named.
    const QString other = holder.pid > 0
                              ? QStringLiteral("Another station (process %1, project folder %2)")
                                    .arg(holder.pid)
                                    .arg(holder.project_folder.isEmpty() ? QStringLiteral("unknown")
                                                                         : holder.project_folder)
                              : QStringLiteral("Another station");
    return QStringLiteral(
               "%1 runs on the simulator port %2 (GAZEBO_MASTER_URI %3). Two stations on one "
               "simulator would share its world and end each other's programs.\n\n"
               "Close that station first, then start this one again; or give this one a "
               "simulator of its own with another port, e.g. "
               "GAZEBO_MASTER_URI=http://localhost:%4.")
        .arg(other)
        .arg(port)
        .arg(uri)
        .arg(port == 65535 ? port - 1 : port + 1);
}

std::optional<QString> claim_simulator_port(SimulatorLock& lock) {
    sim::MasterAddress address;
    try {
        address = sim::master_address();
    } catch (const std::invalid_argument& e) {
        return QString::fromStdString(e.what());
    }
    const auto holder = lock.claim(address.port, QDir::currentPath());
    if (!holder) return std::nullopt;
    return refusal_text(QString::fromStdString(address.uri), address.port, *holder);
}

}  // namespace station
