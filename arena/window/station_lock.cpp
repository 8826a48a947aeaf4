/*
 * Keeps two stations off the same simulator port or DDS domain by using lock files in one folder.
 * claim_station reads the place from the environment, then StationLock::claim takes the port lock
 * and the domain lock, writing this process id and project folder into each file. When another
 * live process holds either lock, both locks are let go. The holder's file text becomes a
 * LockConflict, which refusal_text turns into a message naming the holder, the harm and a remedy.
 * A wrong environment variable gives a message before any lock is tried.
 */
#include "window/station_lock.h"

#include <QDir>
#include <QFile>
#include <QStringList>

#include <rosdds/rosdds.h>

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>
#include <string>

#include "master_uri.h"

namespace station {

namespace {

// Lock file paths are handed over in the local file name encoding rather than as Qt's Unicode
// text.
std::string local_path(const QString& path) { return QFile::encodeName(path).toStdString(); }

// The holder that a lock file names; nobody in particular when it names a process that has
// ended (a file that its holder could not write still names the one before).
LockHolder holder_from(const std::string& text) {
    const QStringList lines =
        QString::fromStdString(text).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    LockHolder holder;
    if (!lines.isEmpty()) holder.pid = lines[0].toLongLong();
    if (lines.size() > 1) holder.project_folder = lines[1];
    // Signal 0 only probes the process. ESRCH means no such process, so the file is stale. Any
    // other failure, such as no permission for another user's process, keeps the holder, since
    // that process still exists.
    if (holder.pid <= 0 || (::kill(pid_t(holder.pid), 0) != 0 && errno == ESRCH)) return {};
    return holder;
}

QString holder_words(const LockHolder& holder) {
    if (holder.pid <= 0) return QStringLiteral("另一个工作站");
    return QStringLiteral("另一个工作站（进程 %1，项目文件夹 %2）")
        .arg(holder.pid)
        .arg(holder.project_folder.isEmpty() ? QStringLiteral("未知") : holder.project_folder);
}

// The domain's words begin with a space: a Latin word after Chinese text.
QString shared_words(const StationPlace& place, LockConflict::Shared shared) {
    if (shared == LockConflict::port)
        return QStringLiteral("仿真端口 %1（GAZEBO_MASTER_URI %2）").arg(place.port).arg(place.uri);
    if (place.domain_variable.isEmpty())
        return QStringLiteral(" DDS 域 %1（ROS_DOMAIN_ID 未设置，即 0）").arg(place.domain);
    return QStringLiteral(" DDS 域 %1（ROS_DOMAIN_ID=%2）")
        .arg(place.domain)
        .arg(place.domain_variable);
}

QString harm_words(LockConflict::Shared shared) {
    if (shared == LockConflict::port)
        return QStringLiteral("两个工作站共用一个仿真器，会共用它的世界，并互相结束对方的程序。");
    return QStringLiteral(
        "同一个 DDS 域上的两个工作站会听到彼此的机器人：单元格记录在两个机器人之间跳动，"
        "一个选手的 /cmd_vel 会同时驱动两个机器人。");
}

QString remedy_words(const StationPlace& place, LockConflict::Shared shared) {
    // The example suggests the next value up, e.g. port 11345 gives 11346. It suggests one down
    // when the port is 65535 or the domain is 232.
    if (shared == LockConflict::port)
        return QStringLiteral("仿真端口（例如 GAZEBO_MASTER_URI=http://localhost:%1）")
            .arg(place.port == 65535 ? place.port - 1 : place.port + 1);
    return QStringLiteral(" DDS 域（例如 ROS_DOMAIN_ID=%1）")
        .arg(place.domain == 232 ? place.domain - 1 : place.domain + 1);
}

bool same_holder(const LockHolder& a, const LockHolder& b) {
    return a.pid == b.pid && a.project_folder == b.project_folder;
}

}  // namespace

QString lock_folder() {
    const QString test_folder = qEnvironmentVariable("ARENA_TEST_ONLY_LOCK_DIR");
    if (!test_folder.isEmpty()) return test_folder;
    return QFile::decodeName(QByteArray::fromStdString(machine_lock_folder()));
}

QString port_lock_file(const QString& folder, int port) {
    return QDir(folder).filePath(QStringLiteral("arena-simulator-%1.lock").arg(port));
}

QString domain_lock_file(const QString& folder, int domain) {
    return QDir(folder).filePath(QStringLiteral("arena-domain-%1.lock").arg(domain));
}

std::vector<LockConflict> StationLock::claim(const StationPlace& place,
                                             const QString& project_folder, const QString& folder) {
    // Letting go of locks from an earlier claim first means a repeated claim never keeps an old
    // pair.
    release();
    const std::string text =
        std::to_string(::getpid()) + '\n' + project_folder.toStdString() + '\n';
    std::vector<LockConflict> conflicts;
    try {
        if (auto said = port_lock.claim(local_path(port_lock_file(folder, place.port)), text))
            conflicts.push_back({LockConflict::port, holder_from(*said)});
        if (auto said = domain_lock.claim(local_path(domain_lock_file(folder, place.domain)), text))
            conflicts.push_back({LockConflict::domain, holder_from(*said)});
    } catch (...) {
        // A lock file failing on the domain must not leave the port lock held on its own.
        release();
        throw;
    }
    // Holding just one lock would still block another station, so a conflict on either lock gives
    // up both.
    if (!conflicts.empty()) release();
    return conflicts;
}

void StationLock::release() {
    port_lock.release();
    domain_lock.release();
}

QString refusal_text(const StationPlace& place, const std::vector<LockConflict>& conflicts) {
    QString who;
    // When one holder has both locks, it is named once: e.g. process 42 on port and domain gives
    // one sentence listing both rather than two sentences.
    if (conflicts.size() == 2 && same_holder(conflicts[0].holder, conflicts[1].holder)) {
        who = QStringLiteral("%1正在使用%2和%3。")
                  .arg(holder_words(conflicts[0].holder), shared_words(place, conflicts[0].shared),
                       shared_words(place, conflicts[1].shared));
    } else {
        for (const LockConflict& c : conflicts)
            who += QStringLiteral("%1正在使用%2。")
                       .arg(holder_words(c.holder), shared_words(place, c.shared));
    }
    QString harm;
    QStringList remedies;
    // Harm and remedy come once per conflict, in the order claim tried the locks, port before
    // domain.
    for (const LockConflict& c : conflicts) {
        harm += harm_words(c.shared);
        remedies << remedy_words(place, c.shared);
    }
    return QStringLiteral(
               "%1%2\n\n请先关闭那个工作站，再重新启动本工作站；或者让本工作站使用自己的%3，"
               "然后再启动。")
        .arg(who, harm, remedies.join(QStringLiteral("和")));
}

StationPlace station_place() {
    const sim::MasterAddress address = sim::master_address();
    StationPlace place;
    place.uri = QString::fromStdString(address.uri);
    place.port = address.port;
    place.domain_variable = qEnvironmentVariable("ROS_DOMAIN_ID");
    try {
        place.domain = rosdds::environment_domain_id();
    } catch (const rosdds::Error& e) {
        // The error is recast so that a bad ROS_DOMAIN_ID reaches callers as
        // std::invalid_argument, which claim_station turns into a message.
        throw std::invalid_argument(e.what());
    }
    return place;
}

std::optional<QString> claim_station(StationLock& lock) {
    StationPlace place;
    try {
        place = station_place();
    } catch (const std::invalid_argument& e) {
        return QStringLiteral("环境变量的值不可用，工作站没有启动：\n%1\n\n请改正它，然后再启动。")
            .arg(QString::fromStdString(e.what()));
    }
    const std::vector<LockConflict> conflicts =
        lock.claim(place, QDir::currentPath(), lock_folder());
    if (conflicts.empty()) return std::nullopt;
    return refusal_text(place, conflicts);
}

QString lock_unusable_text(const QString& why) {
    return QStringLiteral(
               "工作站的锁文件不可用：\n%1\n\n本工作站照常启动，但它发现不了同一仿真端口"
               "（GAZEBO_MASTER_URI）或同一 DDS 域（ROS_DOMAIN_ID）上的另一个工作站。"
               "请确认没有别的工作站在使用它们，并改正上面指出的问题。")
        .arg(why);
}

}  // namespace station
